/*
 * Turns a request into something fit to send or into an error, before a transport sees it.
 * HttpClient::check() parses the URL through HttpUrl::parse() and then looks at the method, the
 * headers and the timeout, stopping at the first fault; what it refuses comes back as
 * HttpFailure::badRequest through httpError(). The codes live in one error category, so callers
 * can compare them instead of reading texts. The process-wide client is a bare pointer that this
 * code neither makes nor deletes, so setShared() has to come before shared().
 */
#include "Platform/HttpClient.h"

#include "Platform/Fatal.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>

namespace fernlow::platform {

namespace {

// The sizes are compared first because std::equal takes its range from a alone and would read past
// the end of a shorter b. The casts keep bytes from 0x80 up from reaching std::tolower as negative
// values, which is undefined.
bool sameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

// Answers a copy of the first match. A header that is there with an empty value gives an empty
// string, not nullopt, so callers can tell it from a missing one.
std::optional<std::string> findHeader(const std::vector<HttpHeader>& headers, std::string_view name) {
    for (const auto& header : headers) {
        if (sameName(header.name, name)) return header.value;
    }
    return std::nullopt;
}

// The characters HTTP allows in a method or header name. Colons, spaces and line breaks are not
// among them, so a name that passes cannot end early and begin a value or another header.
bool isToken(std::string_view text) {
    if (text.empty()) return false;
    return std::all_of(text.begin(), text.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return std::isalnum(u) || std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
    });
}

bool hasControlOrSpace(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        // Compared as unsigned, so that bytes from 0x80 up (raw UTF-8) pass; as negative chars
        // they would count as control characters.
        return u <= 0x20 || u == 0x7F;
    });
}

class HttpCategory : public std::error_category {
public:
    const char* name() const noexcept override { return "http"; }
    std::string message(int value) const override {
        switch (static_cast<HttpFailure>(value)) {
        case HttpFailure::badRequest: return "the request cannot be sent";
        case HttpFailure::cannotFindHost: return "the server's name could not be found";
        case HttpFailure::cannotConnect: return "could not connect to the server";
        case HttpFailure::timedOut: return "the request timed out";
        case HttpFailure::secureConnectionFailed: return "a secure connection to the server could not be made";
        case HttpFailure::responseTooLarge: return "the server's answer is too large";
        case HttpFailure::badResponse: return "the server's answer could not be read";
        case HttpFailure::connectionLost: return "the connection was lost";
        }
        // Reached by a number that is no enumerator, since an error_code can hold any int.
        return "unknown network failure";
    }
};

std::atomic<HttpClient*> sharedClient{nullptr};

} // namespace

std::optional<std::string> HttpRequest::header(std::string_view name) const { return findHeader(headers, name); }
std::optional<std::string> HttpResponse::header(std::string_view name) const { return findHeader(headers, name); }

const std::error_category& httpCategory() {
    // Error categories compare by address, so there must be just one object; with a second one,
    // equal codes would no longer match.
    static const HttpCategory category;
    return category;
}

std::error_code make_error_code(HttpFailure failure) { return {static_cast<int>(failure), httpCategory()}; }

// The detail goes only into the text, as in "the request cannot be sent (the URL has no host)";
// the code stays the same, so callers should branch on that.
Error httpError(HttpFailure failure, std::string detail) {
    const std::error_code code = make_error_code(failure);
    std::string message = code.message();
    if (!detail.empty()) message += " (" + detail + ")";
    return Error(std::move(message), code);
}

Result<HttpUrl> HttpUrl::parse(std::string_view url) {
    const auto bad = [&](std::string_view why) {
        return httpError(HttpFailure::badRequest, std::string(why));
    };
    if (hasControlOrSpace(url)) return bad("the URL holds spaces or control characters");
    const std::size_t schemeEnd = url.find("://");
    if (schemeEnd == std::string_view::npos) return bad("the URL has no scheme");
    std::string scheme(url.substr(0, schemeEnd));
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    HttpUrl result;
    if (scheme == "https") {
        result.secure = true;
        result.port = 443;
    } else if (scheme == "http") {
        result.secure = false;
        result.port = 80;
    } else {
        return bad("only http and https URLs are sent");
    }
    std::string_view rest = url.substr(schemeEnd + 3);
    // The authority ends at the first of these, so an '@' or ':' later in a path or query is not
    // taken for user information or a port.
    const std::size_t authorityEnd = rest.find_first_of("/?#");
    std::string_view authority = rest.substr(0, authorityEnd);
    std::string_view tail = authorityEnd == std::string_view::npos ? std::string_view() : rest.substr(authorityEnd);
    if (authority.find('@') != std::string_view::npos) return bad("the URL carries user information");
    std::string_view portText;
    // The colons inside an IPv6 literal must not be taken for the port's: "[::1]:8080" gives host
    // "::1" and port text "8080".
    if (!authority.empty() && authority.front() == '[') {
        const std::size_t close = authority.find(']');
        if (close == std::string_view::npos) return bad("the URL's IPv6 address is not closed");
        result.host = std::string(authority.substr(1, close - 1));
        std::string_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':') return bad("the URL's authority is malformed");
            portText = after.substr(1);
        }
    } else {
        const std::size_t colon = authority.rfind(':');
        result.host = std::string(authority.substr(0, colon));
        if (colon != std::string_view::npos) portText = authority.substr(colon + 1);
    }
    if (result.host.empty()) return bad("the URL has no host");
    if (!portText.empty()) {
        unsigned value = 0;
        const auto [end, error] = std::from_chars(portText.data(), portText.data() + portText.size(), value);
        // The end check refuses "80a". The range is checked before the cast to 16 bits, where
        // 65616 would otherwise turn into port 80.
        if (error != std::errc() || end != portText.data() + portText.size() || value == 0 || value > 65535) {
            return bad("the URL's port is not a number from 1 to 65535");
        }
        result.port = static_cast<std::uint16_t>(value);
    }
    const std::size_t fragment = tail.find('#');
    // A fragment is for the client's own use and is not part of what HTTP sends.
    if (fragment != std::string_view::npos) tail = tail.substr(0, fragment);
    result.target = tail.empty() ? "/" : std::string(tail);
    if (result.target.front() == '?') result.target.insert(result.target.begin(), '/');
    return result;
}

std::string HttpUrl::hostHeader() const {
    // Puts back the brackets that parse() took off: host "::1" with port 8080 gives "[::1]:8080".
    // Port 443 is left out for https but written for http.
    std::string text = host.find(':') != std::string::npos ? "[" + host + "]" : host;
    if (port != (secure ? 443 : 80)) text += ":" + std::to_string(port);
    return text;
}

HttpClient& HttpClient::shared() {
    HttpClient* client = sharedClient.load();
    if (client == nullptr) fatal("no HTTP client is installed");
    return *client;
}

void HttpClient::setShared(HttpClient* client) { sharedClient.store(client); }

bool HttpClient::hasShared() { return sharedClient.load() != nullptr; }

Result<void> HttpClient::check(const HttpRequest& request) {
    auto url = HttpUrl::parse(request.url);
    if (!url) return url.error();
    if (!isToken(request.method)) return httpError(HttpFailure::badRequest, "the method is not a token");
    for (const auto& header : request.headers) {
        if (!isToken(header.name)) return httpError(HttpFailure::badRequest, "a header name is not a token");
        // NUL is searched for on its own, because inside the string literal it would end the set
        // of characters. The message names the header, already checked as a token, but not its
        // value.
        if (header.value.find_first_of("\r\n") != std::string::npos || header.value.find('\0') != std::string::npos) {
            return httpError(HttpFailure::badRequest, "header " + header.name + " holds a line break");
        }
    }
    // Written as a negation so that NaN, for which every comparison is false, is refused as well.
    if (!(request.timeout > 0)) return httpError(HttpFailure::badRequest, "the timeout is not positive");
    return {};
}

} // namespace fernlow::platform
