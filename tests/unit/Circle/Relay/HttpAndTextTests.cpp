/*
 * Checks three helpers without a network: HTTP URL parsing with request checking, the scripted
 * HTTP client, and cutting text by visible character. URL, request and text cases go straight
 * through static functions. The scripted client reports through callbacks, so its test sends both
 * requests, runs the fixture's loop and only then reads what the callbacks stored.
 */
#include "Platform/Graphemes.h"
#include "Platform/HttpClient.h"
#include "Platform/ScriptedHttpClient.h"
#include "unit/Circle/Relay/RelayTestSupport.h"

#include <gtest/gtest.h>

namespace fernlow::circle {
namespace {

using platform::HttpUrl;

TEST(HttpUrlParse, TakesHttpAndHttpsApart) {
    const struct {
        const char* url;
        bool ok;
        bool secure;
        const char* host;
        int port;
        const char* target;
    } cases[] = {
        {"https://relay.example.org/pair", true, true, "relay.example.org", 443, "/pair"},
        {"HTTPS://relay.example.org", true, true, "relay.example.org", 443, "/"},
        {"http://127.0.0.1:8080/health?x=1#frag", true, false, "127.0.0.1", 8080, "/health?x=1"},
        {"https://[::1]:8443/v3/connection", true, true, "::1", 8443, "/v3/connection"},
        {"https://host?q", true, true, "host", 443, "/?q"},
        {"wss://relay.example.org/v2", false, false, "", 0, ""},
        {"https://user@relay.example.org/", false, false, "", 0, ""},
        {"https://relay.example.org:0/", false, false, "", 0, ""},
        {"https://relay.example.org:65536/", false, false, "", 0, ""},
        {"https://relay.example.org/a b", false, false, "", 0, ""},
        {"https:///path", false, false, "", 0, ""},
        {"relay.example.org", false, false, "", 0, ""},
    };
    for (const auto& c : cases) {
        const auto url = HttpUrl::parse(c.url);
        ASSERT_EQ(url.ok(), c.ok) << c.url;
        if (!c.ok) {
            EXPECT_EQ(url.error().code, platform::HttpFailure::badRequest);
            continue;
        }
        EXPECT_EQ(url.value().secure, c.secure) << c.url;
        EXPECT_EQ(url.value().host, c.host) << c.url;
        EXPECT_EQ(url.value().port, c.port) << c.url;
        EXPECT_EQ(url.value().target, c.target) << c.url;
    }
    // parse() strips the brackets from an IPv6 host, so hostHeader() must put them back. It writes
    // port 8443 but leaves out 443, the default for https.
    EXPECT_EQ(HttpUrl::parse("https://[::1]:8443/").value().hostHeader(), "[::1]:8443");
    EXPECT_EQ(HttpUrl::parse("https://a.org:443/").value().hostHeader(), "a.org");
}

TEST(HttpRequestCheck, RefusesHeadersThatWouldSplitTheRequest) {
    platform::HttpRequest request;
    request.url = "https://relay.example.org/connection";
    EXPECT_TRUE(platform::HttpClient::check(request));
    // A CR LF inside a value would end this header and start a second one on the wire.
    request.headers = {{"Authorization", "Bearer abc\r\nX-Evil: 1"}};
    EXPECT_FALSE(platform::HttpClient::check(request));
    request.headers = {{"Bad Name", "x"}};
    EXPECT_FALSE(platform::HttpClient::check(request));
    // The headers are cleared so that only the method can cause the next refusal.
    request.headers = {};
    request.method = "GET /x";
    EXPECT_FALSE(platform::HttpClient::check(request));
}

class ScriptedHttpTest : public testing::RelayFixture {};

TEST_F(ScriptedHttpTest, ScriptedClientRefusesWhatTheRealOneWould) {
    platform::ScriptedHttpClient http;
    // One answer is queued for two sends.
    http.enqueue(200, "ok");
    platform::HttpRequest bad;
    bad.url = "ftp://x";
    std::optional<bool> refused;
    http.send(bad, [&](platform::Result<platform::HttpResponse> r) { refused = !r.ok(); });
    platform::HttpRequest good;
    good.url = "https://x.org/";
    std::optional<int> status;
    http.send(good, [&](platform::Result<platform::HttpResponse> r) { status = r.value().status; });
    loop.runPending();
    EXPECT_EQ(refused, true);
    EXPECT_EQ(status, 200) << "the refused request did not use up the script";
}

TEST(GraphemeCut, CountsWhatAPersonSeesAsOneCharacter) {
    using platform::Graphemes;
    EXPECT_EQ(Graphemes::count("abc"), 3u);
    EXPECT_EQ(Graphemes::count("e\xCC\x81"), 1u);                         // e and a combining acute
    EXPECT_EQ(Graphemes::count("\xF0\x9F\x87\xB3\xF0\x9F\x87\xB4"), 1u); // a flag
    // Regional indicators pair up from the left, so three of them make one flag and one leftover.
    EXPECT_EQ(Graphemes::count("\xF0\x9F\x87\xB3\xF0\x9F\x87\xB4\xF0\x9F\x87\xB3"), 2u);
    EXPECT_EQ(Graphemes::count("\xF0\x9F\x91\x8B\xF0\x9F\x8F\xBD"), 1u); // a waving hand with a skin tone
    // A family joined by zero-width joiners.
    EXPECT_EQ(Graphemes::count("\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7"), 1u);
    // Bytes that are not valid UTF-8 count as one character each.
    EXPECT_EQ(Graphemes::count("\xFF\xFE"), 2u);
    // The literal is split because a, b and c are hex digits and would otherwise extend the \x81
    // escape.
    EXPECT_EQ(Graphemes::prefix("e\xCC\x81" "abc", 2), "e\xCC\x81" "a");
    EXPECT_EQ(Graphemes::prefix("ab", 5), "ab");
}

} // namespace
} // namespace fernlow::circle
