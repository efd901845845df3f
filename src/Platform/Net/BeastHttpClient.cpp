/*
 * Sends HTTP/1.1 requests over plain TCP or TLS, with a connection of its own for each. send()
 * checks the request on the caller's thread and posts an Exchange to the network thread, which
 * resolves, connects, shakes hands if the URL is secure, writes and reads, each step started by
 * the handler of the one before. One timer runs beside the whole chain. Every outcome ends in
 * finish(), which posts the result to the main run loop.
 */
#include "Platform/Net/BeastHttpClient.h"

#include "Platform/RunLoop.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/error.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http.hpp>

#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <chrono>
#include <memory>
#include <optional>

namespace fernlow::platform {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using boost::system::error_code;

using PlainStream = beast::tcp_stream;
using SecureStream = asio::ssl::stream<beast::tcp_stream>;

// The TCP stream under either kind, which is where connecting, shutting down and closing take
// place.
template <class Stream> beast::tcp_stream& lowest(Stream& stream) {
    if constexpr (std::is_same_v<Stream, PlainStream>) {
        return stream;
    } else {
        return stream.next_layer();
    }
}

// One request from name look-up to answer. Lives on the network thread; each step holds it alive.
template <class Stream> class Exchange : public std::enable_shared_from_this<Exchange<Stream>> {
public:
    // The trailing arguments go to the stream's constructor: a plain stream takes the context, a
    // secure one the TLS context as well.
    template <class... StreamArguments>
    Exchange(asio::io_context& context, HttpRequest request, HttpUrl url, RunLoop& loop, HttpClient::Completion done,
             StreamArguments&&... streamArguments)
        : request_(std::move(request)), url_(std::move(url)), loop_(loop), done_(std::move(done)),
          resolver_(context), timer_(context), stream_(std::forward<StreamArguments>(streamArguments)...) {}

    void start() {
        auto self = this->shared_from_this();
        // The timeout is in seconds, fractions included, and covers everything from look-up to the
        // last byte, not each step.
        timer_.expires_after(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(request_.timeout)));
        timer_.async_wait([self](error_code error) {
            // An error means finish() cancelled the timer. finished_ catches the case where the
            // timer had already expired and its handler was queued when the cancel came.
            if (error || self->finished_) return;
            // Set before anything is cancelled. The timer reports nothing itself: the step then
            // pending ends with an error, and fail() reads this flag.
            self->timedOut_ = true;
            self->resolver_.cancel();
            error_code ignored;
            lowest(self->stream_).socket().close(ignored);
        });
        resolver_.async_resolve(url_.host, std::to_string(url_.port),
                                [self](error_code error, tcp::resolver::results_type endpoints) {
                                    if (error) return self->fail(HttpFailure::cannotFindHost, error);
                                    self->connect(endpoints);
                                });
    }

private:
    void connect(const tcp::resolver::results_type& endpoints) {
        auto self = this->shared_from_this();
        lowest(stream_).async_connect(endpoints, [self](error_code error, const tcp::endpoint&) {
            if (error) return self->fail(HttpFailure::cannotConnect, error);
            if constexpr (std::is_same_v<Stream, SecureStream>) {
                self->handshake();
            } else {
                self->write();
            }
        });
    }

    void handshake() {
        if constexpr (std::is_same_v<Stream, SecureStream>) {
            SSL* ssl = stream_.native_handle();
            error_code notAnAddress;
            // Parsed only to learn whether the host is an address; the result is dropped and the
            // error means it is a name.
            asio::ip::make_address(url_.host, notAnAddress);
            bool named = false;
            if (notAnAddress) {
                // A name: sent for the server to choose its certificate, and the certificate must carry it.
                SSL_set_hostflags(ssl, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
                named = SSL_set_tlsext_host_name(ssl, url_.host.c_str()) == 1 && SSL_set1_host(ssl, url_.host.c_str()) == 1;
            } else {
                // An address is matched against the certificate's IP entries and is not sent as a
                // server name, which may hold host names only.
                named = X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), url_.host.c_str()) == 1;
            }
            // Going on without an expected name would let a valid certificate for some other host
            // pass.
            if (!named) return fail(HttpFailure::secureConnectionFailed, {});
            stream_.set_verify_mode(asio::ssl::verify_peer);
            auto self = this->shared_from_this();
            stream_.async_handshake(asio::ssl::stream_base::client, [self](error_code error) {
                if (error) return self->fail(HttpFailure::secureConnectionFailed, error);
                self->write();
            });
        }
    }

    void write() {
        outgoing_.method_string(request_.method);
        outgoing_.target(url_.target);
        outgoing_.version(11);
        outgoing_.set(http::field::host, url_.hostHeader());
        outgoing_.set(http::field::user_agent, "Fernlow");
        outgoing_.set(http::field::connection, "close");
        // Set after the defaults, so a caller's header of the same name replaces them, Host and
        // Connection included. Of two request headers with one name, the last stays.
        for (const auto& header : request_.headers) outgoing_.set(header.name, header.value);
        outgoing_.body() = request_.body;
        if (!request_.body.empty() || request_.method == "POST" || request_.method == "PUT") {
            // Runs after the headers so that Content-Length follows from the actual body. A POST
            // or PUT with an empty body still announces a length of zero.
            outgoing_.prepare_payload();
        }
        auto self = this->shared_from_this();
        // The write refers to outgoing_ until its handler runs, which is why the message is a
        // member and not a local.
        http::async_write(stream_, outgoing_, [self](error_code error, std::size_t) {
            if (error) return self->fail(HttpFailure::connectionLost, error);
            self->read();
        });
    }

    void read() {
        // Built here and not in the constructor, as the limits have to be in place before the
        // first byte is parsed.
        parser_.emplace();
        parser_->header_limit(static_cast<std::uint32_t>(BeastHttpClient::headerLimit));
        parser_->body_limit(request_.responseLimit);
        readSome();
    }

    // The body is read piece by piece and measured after each, since the parser's own body limit is not to be
    // relied on with every library version; a piece is at most the buffer's size, so the overshoot stays small.
    void readSome() {
        auto self = this->shared_from_this();
        http::async_read_some(stream_, buffer_, *parser_, [self](error_code error, std::size_t) {
            if (error == http::error::body_limit || error == http::error::header_limit ||
                error == http::error::buffer_overflow) {
                return self->fail(HttpFailure::responseTooLarge, error);
            }
            if (error) {
                // Beast's own HTTP error category tells trouble with the message from trouble with
                // the transport, such as a reset socket, which counts as connectionLost.
                const bool garbled = error.category() == http::make_error_code(http::error::bad_version).category();
                return self->fail(garbled ? HttpFailure::badResponse : HttpFailure::connectionLost, error);
            }
            const auto& message = self->parser_->get();
            // A length given in the header is judged at once: with a responseLimit of 1000, a
            // Content-Length of 5000 fails without waiting for the body.
            const auto announced = self->parser_->content_length();
            if (message.body().size() > self->request_.responseLimit ||
                (announced && *announced > self->request_.responseLimit)) {
                return self->fail(HttpFailure::responseTooLarge, {});
            }
            if (!self->parser_->is_done()) return self->readSome();
            auto done = self->parser_->release();
            HttpResponse response;
            response.status = static_cast<int>(done.result_int());
            for (const auto& field : done) {
                // Repeated fields, such as several Set-Cookie lines, stay separate entries in the
                // order received.
                response.headers.push_back({std::string(field.name_string()), std::string(field.value())});
            }
            response.body = std::move(done.body());
            self->finish(std::move(response));
        });
    }

    void fail(HttpFailure failure, error_code error) {
        // A timeout reaches the pending step as a cancelled or closed socket, so the step's own
        // reason is replaced by the real one.
        if (timedOut_) failure = HttpFailure::timedOut;
        finish(httpError(failure, error ? error.message() : std::string()));
    }

    void finish(Result<HttpResponse> result) {
        // The first outcome wins; done_ is moved out below and must not be called a second time.
        if (finished_) return;
        finished_ = true;
        // Without this the timer's handler would keep the exchange alive until the timeout ran
        // out.
        timer_.cancel();
        error_code ignored;
        lowest(stream_).socket().shutdown(tcp::socket::shutdown_both, ignored);
        lowest(stream_).socket().close(ignored);
        // Shared, so that copying the posted callable does not copy the response body.
        auto held = std::make_shared<Result<HttpResponse>>(std::move(result));
        loop_.post([done = std::move(done_), held] { done(std::move(*held)); });
    }

    HttpRequest request_;
    HttpUrl url_;
    RunLoop& loop_;
    HttpClient::Completion done_;
    tcp::resolver resolver_;
    asio::steady_timer timer_;
    Stream stream_;
    // The number is a ceiling on growth: room for the largest allowed header and 64 KiB more.
    // Passing it raises buffer_overflow, handled in readSome().
    beast::flat_buffer buffer_{BeastHttpClient::headerLimit + 64 * 1024};
    http::request<http::string_body> outgoing_;
    std::optional<http::response_parser<http::string_body>> parser_;
    bool timedOut_ = false;
    bool finished_ = false;
};

} // namespace

// Only a reference is kept, so the network thread must outlive the client.
BeastHttpClient::BeastHttpClient(NetworkThread& thread) : thread_(thread) {}

void BeastHttpClient::send(HttpRequest request, Completion done) {
    RunLoop& loop = RunLoop::main();
    auto refused = check(request);
    auto url = HttpUrl::parse(request.url);
    // A refused request is answered through the loop too, so done is called from the same place
    // whatever the outcome. The error from check() comes before one from parsing the URL.
    if (!refused || !url) {
        auto error = std::make_shared<Error>(!refused ? refused.error() : url.error());
        loop.post([done = std::move(done), error] { done(*error); });
        return;
    }
    asio::io_context& context = thread_.context();
    // The resolver, timer and socket are not made for use from several threads, so the exchange is
    // built and started where its handlers run.
    asio::post(context, [&context, &tls = thread_.tls(), request = std::move(request), url = std::move(url).value(),
                         &loop, done = std::move(done)]() mutable {
        if (url.secure) {
            // start() needs a shared owner to exist already. This pointer is gone after the
            // statement; from then on the handlers registered in start() own the exchange.
            std::make_shared<Exchange<SecureStream>>(context, std::move(request), std::move(url), loop, std::move(done),
                                                     context, tls)
                ->start();
        } else {
            std::make_shared<Exchange<PlainStream>>(context, std::move(request), std::move(url), loop, std::move(done),
                                                    context)
                ->start();
        }
    });
}

} // namespace fernlow::platform
