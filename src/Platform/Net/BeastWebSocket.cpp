/*
 * Runs WebSocket links whose network work happens on a strand of the network thread while their
 * owner lives on the main run loop. Calls on a task hop to the strand with dispatch, and events
 * hop back through the session's post(), which reaches the owner's state only by a weak pointer
 * and drops everything once that state is marked ended. A connection moves through resolve,
 * connect, TLS where wanted, and the upgrade; then a chain of reads and a queue of writes run side
 * by side. It ends by failure, by cancel, or by finish, which drains the queue before closing.
 * Pending handlers own the session, so a close can complete after the task is gone.
 */
#include "Platform/Net/BeastWebSocket.h"

#include "Platform/NetError.h"
#include "Platform/RunLoop.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/host_name_verification.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <openssl/ssl.h>

#include <atomic>
#include <charconv>
#include <deque>

namespace fernlow::platform {

namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = net::ip::tcp;

// Filled by parseUrl: the host has no brackets, the port is never empty and holds a number from 1
// to 65535, and the path starts with a slash.
struct Target {
    bool secure = true;
    std::string host;
    std::string port;
    std::string path; // with the query
};

// Splits the URL by hand and returns nullopt for anything it does not accept. The scheme must be
// lower-case "wss" or "ws".
std::optional<Target> parseUrl(std::string_view url) {
    Target target;
    const auto schemeEnd = url.find("://");
    if (schemeEnd == std::string_view::npos) return std::nullopt;
    const auto scheme = url.substr(0, schemeEnd);
    if (scheme == "wss") {
        target.secure = true;
    } else if (scheme == "ws") {
        target.secure = false;
    } else {
        return std::nullopt;
    }
    auto rest = url.substr(schemeEnd + 3);
    // The authority ends at the first slash, question mark or hash, so a query may follow the host
    // with no path between them.
    const auto authorityEnd = rest.find_first_of("/?#");
    auto authority = rest.substr(0, authorityEnd);
    auto tail = authorityEnd == std::string_view::npos ? std::string_view() : rest.substr(authorityEnd);
    // The fragment goes before the path is built, so a tail of "#a" becomes "/" and "?x=1" becomes
    // "/?x=1".
    if (const auto fragment = tail.find('#'); fragment != std::string_view::npos) tail = tail.substr(0, fragment);
    target.path = tail.empty() ? "/" : (tail.front() == '?' ? "/" + std::string(tail) : std::string(tail));
    // User information in front of the host is refused; otherwise it would end up in the host
    // name.
    if (authority.find('@') != std::string_view::npos) return std::nullopt;
    // An IPv6 literal is full of colons, so its closing bracket, not the last colon, marks where
    // the port may begin.
    if (!authority.empty() && authority.front() == '[') {
        const auto close = authority.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        // The opening bracket is at 0, so with the closing one at 4 this takes the 3 characters at
        // 1 to 3. Empty brackets give an empty host, refused below.
        target.host = std::string(authority.substr(1, close - 1));
        authority = authority.substr(close + 1);
        if (!authority.empty() && authority.front() != ':') return std::nullopt;
        if (!authority.empty()) target.port = std::string(authority.substr(1));
    } else {
        const auto colon = authority.rfind(':');
        // Without a colon the position is npos and substr takes the whole authority.
        target.host = std::string(authority.substr(0, colon));
        if (colon != std::string_view::npos) target.port = std::string(authority.substr(colon + 1));
    }
    if (target.host.empty()) return std::nullopt;
    // Also covers a colon with nothing behind it.
    if (target.port.empty()) target.port = target.secure ? "443" : "80";
    int port = 0;
    const auto [end, error] = std::from_chars(target.port.data(), target.port.data() + target.port.size(), port);
    // Checking the end as well as the error refuses trailing text: "80x" parses as 80 but stops
    // before the x. The bounds refuse 0 and 65536, and a number too large for int comes back as an
    // error.
    if (error != std::errc() || end != target.port.data() + target.port.size() || port < 1 || port > 65535) {
        return std::nullopt;
    }
    return target;
}

// Header values come from our own callers, but a line break in one would split the request.
bool safeHeader(const std::string& text) { return text.find_first_of("\r\n") == std::string::npos; }

// The context comes first and the library's message after it; the kind is what callers can branch
// on.
Error netError(NetError kind, const beast::error_code& code, std::string_view context) {
    return Error(std::string(context) + ": " + code.message(), kind);
}

// What the main thread sees of a task: the owner's callbacks and what the connection reported.
struct MainSide {
    // Touched by the task and by steps posted to the main run loop, never from the strand, and so
    // without a lock.
    WebSocketTask::OnMessage onMessage;
    WebSocketTask::OnFailure onFailure;
    int httpStatus = 0;
    std::optional<int> closeCode;
    std::optional<std::string> closeReason;
    bool ended = false; // cancelled, finished or failed: no more callbacks
};

// Hides the stream type, so that a task can hold a TLS or a plain session through one pointer.
// Calls return at once; the work follows on the network thread.
class Session {
public:
    virtual ~Session() = default;
    virtual void start() = 0;
    virtual void send(std::string text, std::function<void(std::optional<Error>)> done) = 0;
    virtual void cancel(int closeCode) = 0;
    virtual void finish(std::vector<std::string> texts, int closeCode, std::function<void(bool)> done) = 0;
};

// One connection, used once. It must be owned by a shared_ptr before start(), since each operation
// captures shared_from_this() to keep the session alive until its handler has run.
template <class Stream> class StreamSession : public Session, public std::enable_shared_from_this<StreamSession<Stream>> {
public:
    static constexpr bool secure = !std::is_same_v<Stream, beast::tcp_stream>;

    StreamSession(net::io_context& context, net::ssl::context& tls, Target target, WebSocketTask::Request request,
                  std::weak_ptr<MainSide> main)
        : strand_(net::make_strand(context)), resolver_(strand_), target_(std::move(target)),
          request_(std::move(request)), main_(std::move(main)) {
        // The two streams take different constructor arguments, so the choice has to be made at
        // compile time; the branch not taken would not compile.
        if constexpr (secure) {
            stream_ = std::make_unique<websocket::stream<Stream>>(strand_, tls);
        } else {
            stream_ = std::make_unique<websocket::stream<Stream>>(strand_);
        }
    }

    void start() override {
        net::dispatch(strand_, [self = this->shared_from_this()] { self->resolve(); });
    }

    // Texts sent before the link is open wait in the queue until the upgrade succeeds. After a
    // stop or during a finish the text is dropped and done is not called.
    void send(std::string text, std::function<void(std::optional<Error>)> done) override {
        net::dispatch(strand_, [self = this->shared_from_this(), text = std::move(text), done = std::move(done)]() mutable {
            if (self->stopped_ || self->finishing_) return;
            self->writes_.push_back({std::move(text), std::move(done)});
            self->writeNext();
        });
    }

    // Stops reporting at once, then closes. Setting stopped_ first makes the handlers of aborted
    // operations leave quietly through fail() or their own checks.
    void cancel(int closeCode) override {
        net::dispatch(strand_, [self = this->shared_from_this(), closeCode] {
            if (self->stopped_) return;
            self->stopped_ = true;
            // A write in flight reads from the front of the queue until it completes, and its completion takes it
            // off; only the writes not yet started go.
            while (self->writes_.size() > (self->writing_ ? 1u : 0u)) self->writes_.pop_back();
            // The text has to stay for the socket, but its callback can go.
            if (!self->writes_.empty()) self->writes_.front().done = nullptr;
            self->closeWith(closeCode, nullptr);
        });
    }

    // Sends what is queued, then the given texts, then the close frame. done runs on the strand,
    // not on the main run loop, and gets true only if the close completed without an error.
    void finish(std::vector<std::string> texts, int closeCode, std::function<void(bool)> done) override {
        net::dispatch(strand_, [self = this->shared_from_this(), texts = std::move(texts), closeCode,
                                done = std::move(done)]() mutable {
            // A link that is not open yet delivers nothing: the attempt is abandoned and done
            // hears false, even if earlier texts were waiting.
            if (self->stopped_ || !self->open_) {
                self->stopped_ = true;
                self->closeWith(closeCode, nullptr);
                done(false);
                return;
            }
            self->finishing_ = true;
            self->finishCode_ = closeCode;
            self->finishDone_ = std::move(done);
            // Writes already handed to the socket keep their place; their completions no longer reach the owner.
            for (auto& write : self->writes_) write.done = nullptr;
            for (auto& text : texts) self->writes_.push_back({std::move(text), nullptr});
            // With nothing queued this goes straight to the close. With a write in flight it
            // returns, and that write's completion carries on.
            self->writeNext();
        });
    }

private:
    struct Write {
        std::string text;
        std::function<void(std::optional<Error>)> done;
    };

    // Hands a step to the main run loop. The ended check happens when the step runs, not when it
    // is posted, so a cancel in between still silences it. The locked pointer keeps MainSide alive
    // during the step, even if a callback lets go of the task.
    void post(std::function<void(MainSide&)> step) {
        std::weak_ptr<MainSide> main = main_;
        RunLoop::main().post([main, step = std::move(step)] {
            if (auto side = main.lock(); side && !side->ended) step(*side);
        });
    }

    // The single way to report a broken link; the first call wins, as stopped_ turns later ones
    // away.
    void fail(Error error, int status = 0, std::optional<int> closeCode = std::nullopt,
              std::optional<std::string> closeReason = std::nullopt) {
        if (stopped_) return;
        stopped_ = true;
        // The task marked its main side ended when it began to finish, so a posted step would be
        // dropped. The outcome goes to finish()'s callback instead.
        if (finishing_) {
            finishWith(false);
            return;
        }
        post([error = std::move(error), status, closeCode, closeReason](MainSide& side) {
            // Zero means no new status: when an open link breaks, the 101 from its upgrade stays
            // readable.
            if (status) side.httpStatus = status;
            side.closeCode = closeCode;
            side.closeReason = closeReason;
            // Set before the handler runs, so a cancel or destruction of the task from inside it
            // does nothing more. The close code and reason are already in place for the handler to
            // read.
            side.ended = true;
            if (auto handler = std::move(side.onFailure)) handler(error);
            side.onMessage = nullptr;
        });
    }

    // First step of the chain. Each step checks stopped_ again, because a cancel may run after an
    // operation has succeeded but before its handler is called.
    void resolve() {
        if (stopped_) return;
        // The deadline is set once here, in seconds from now, and the TCP connect and the TLS
        // handshake share what is left of it.
        beast::get_lowest_layer(ws()).expires_after(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(request_.timeout)));
        resolver_.async_resolve(target_.host, target_.port,
                                [self = this->shared_from_this()](beast::error_code code, tcp::resolver::results_type results) {
                                    if (code) {
                                        const bool unknown = code == net::error::host_not_found ||
                                                             code == net::error::host_not_found_try_again;
                                        self->fail(netError(unknown ? NetError::cannotFindHost : NetError::dnsLookupFailed,
                                                            code, "The relay's name could not be looked up"));
                                        return;
                                    }
                                    self->connect(results);
                                });
    }

    // Tries the resolved endpoints in turn until one accepts.
    void connect(const tcp::resolver::results_type& results) {
        if (stopped_) return;
        beast::get_lowest_layer(ws()).async_connect(
            results, [self = this->shared_from_this()](beast::error_code code, const tcp::endpoint&) {
                if (code) {
                    self->fail(netError(code == beast::error::timeout ? NetError::timedOut : NetError::cannotConnectToHost,
                                        code, "The relay could not be reached"));
                    return;
                }
                // A link's messages are small and each is wanted now: none waits for the one before it to be
                // acknowledged.
                beast::error_code ignored;
                beast::get_lowest_layer(self->ws()).socket().set_option(tcp::no_delay(true), ignored);
                self->secureLayer();
            });
    }

    // Sets up TLS before the handshake, since the name and the checks must be in place when it
    // starts. A plain stream goes directly to the upgrade.
    void secureLayer() {
        if (stopped_) return;
        if constexpr (secure) {
            auto& tls = ws().next_layer();
            // The name goes out in the first handshake message, so a server with several names can
            // pick the matching certificate.
            if (!SSL_set_tlsext_host_name(tls.native_handle(), target_.host.c_str())) {
                fail(Error("The relay's name could not be set for TLS", NetError::secureConnectionFailed));
                return;
            }
            // Two checks work together: verify_peer makes a bad chain fail the handshake, and the
            // callback also requires the certificate to match the host. Dropping the callback
            // would accept a valid certificate issued for another name.
            tls.set_verify_mode(net::ssl::verify_peer);
            tls.set_verify_callback(net::ssl::host_name_verification(target_.host));
            tls.async_handshake(net::ssl::stream_base::client, [self = this->shared_from_this()](beast::error_code code) {
                if (code) {
                    self->fail(netError(code == beast::error::timeout ? NetError::timedOut : NetError::secureConnectionFailed,
                                        code, "The secure connection to the relay failed"));
                    return;
                }
                self->upgrade();
            });
        } else {
            upgrade();
        }
    }

    void upgrade() {
        if (stopped_) return;
        // The websocket stream keeps its own timers from here on. Left in place, the connect
        // deadline would go on to cut a working link.
        beast::get_lowest_layer(ws()).expires_never();
        websocket::stream_base::timeout timeouts{};
        // The upgrade gets the full timeout anew, not the rest of the connect's. With no idle
        // timeout an open link may stay silent for as long as it likes.
        timeouts.handshake_timeout = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(request_.timeout));
        timeouts.idle_timeout = websocket::stream_base::none();
        timeouts.keep_alive_pings = false;
        ws().set_option(timeouts);
        // A longer message fails the read, which reports it as messageTooLarge.
        ws().read_message_max(request_.maximumMessageSize);
        // Copied because the decorator outlives this function; the stream calls it when it builds
        // the request.
        auto headers = request_.headers;
        ws().set_option(websocket::stream_base::decorator([headers](websocket::request_type& upgrade) {
            for (const auto& [name, value] : headers) {
                // A header with a line break is left out and the others still go. set() replaces,
                // so of two equal names the last one stays.
                if (safeHeader(name) && safeHeader(value)) upgrade.set(name, value);
            }
        }));
        // The Host value names the port only when it is not the scheme's default: over TLS 443 is
        // omitted and 8443 appended. A colon in the host marks an IPv6 literal, whose brackets
        // parseUrl removed and which needs them back here.
        const bool defaultPort = target_.port == (secure ? "443" : "80");
        const std::string host = (target_.host.find(':') != std::string::npos ? "[" + target_.host + "]" : target_.host) +
                                 (defaultPort ? "" : ":" + target_.port);
        ws().async_handshake(response_, host, target_.path, [self = this->shared_from_this()](beast::error_code code) {
            // Only a declined upgrade or an accepted one carries an answer.
            const int status = !code || code == websocket::error::upgrade_declined
                                   ? static_cast<int>(self->response_.result_int())
                                   : 0;
            if (code) {
                // Everything but a timeout counts as refused; a declined upgrade also passes on
                // its status, such as 403.
                self->fail(netError(code == beast::error::timeout ? NetError::timedOut : NetError::refused, code,
                                    "The relay refused the live link"),
                           status);
                return;
            }
            // Must come before writeNext(), which does nothing while the link is not open. Texts
            // queued during the connect leave now.
            self->open_ = true;
            self->post([status](MainSide& side) { side.httpStatus = status; });
            self->read();
            self->writeNext();
        });
    }

    // Keeps one read outstanding by starting the next from the handler. It goes on during a
    // finish, so a break while texts are still being written is noticed.
    void read() {
        ws().async_read(buffer_, [self = this->shared_from_this()](beast::error_code code, std::size_t) {
            if (code) {
                // Once we are closing, a failed read is expected, and the close's own handler
                // reports the result.
                if (self->stopped_ || self->closing_) return;
                std::optional<int> closeCode;
                std::optional<std::string> reason;
                // Beast keeps the close frame's code and reason as soon as the frame is read. Over TLS a relay
                // that drops TCP without close_notify makes the teardown that follows fail (truncated stream,
                // reset), and that error replaces "closed"; the frame still says why the relay closed.
                const bool heardClose = code == websocket::error::closed ||
                                        self->ws().reason().code != websocket::close_code::none;
                if (heardClose) {
                    closeCode = static_cast<int>(self->ws().reason().code);
                    reason = std::string(self->ws().reason().reason.c_str());
                }
                // The order decides: an oversized message keeps its own kind, and a close frame
                // outranks a timeout or other transport error that came after it.
                const NetError kind = code == websocket::error::message_too_big ? NetError::messageTooLarge
                                      : heardClose                               ? NetError::closed
                                      : code == beast::error::timeout            ? NetError::timedOut
                                                                                 : NetError::other;
                self->fail(netError(kind, code, "The live link broke"), 0, closeCode, reason);
                return;
            }
            // The first field is true for a binary message. Both values are taken before the
            // buffer is emptied and the next read begins.
            WebSocketTask::Message message{!self->ws().got_text(), beast::buffers_to_string(self->buffer_.data())};
            // async_read appends, so without this the next message would start with the text of
            // this one.
            self->buffer_.consume(self->buffer_.size());
            if (!self->finishing_) {
                self->post([message = std::move(message)](MainSide& side) {
                    if (side.onMessage) side.onMessage(message);
                });
            }
            self->read();
        });
    }

    // Starts the next write if none is running, as the stream allows one at a time. With two texts
    // left in a finish, each completion calls back here: the second text goes out, then the empty
    // queue triggers the close.
    void writeNext() {
        if (!open_ || writing_ || (stopped_ && !finishing_)) return;
        if (writes_.empty()) {
            if (finishing_) closeWith(finishCode_, [self = this->shared_from_this()](bool ok) { self->finishWith(ok); });
            return;
        }
        writing_ = true;
        ws().text(true);
        // The buffer only points at the text, which therefore has to stay at the front of the
        // queue until the handler runs.
        ws().async_write(net::buffer(writes_.front().text), [self = this->shared_from_this()](beast::error_code code, std::size_t) {
            self->writing_ = false;
            // Moved out before the pop so that the callback survives it.
            auto write = std::move(self->writes_.front());
            self->writes_.pop_front();
            if (code) {
                if (self->finishing_) {
                    self->finishWith(false);
                    return;
                }
                // Only this write's own callback hears of the error. The end of the link is
                // reported by read(), so fail() is not called here.
                if (write.done) {
                    Error error = netError(NetError::other, code, "A live message could not be written");
                    self->post([done = std::move(write.done), error](MainSide&) { done(error); });
                }
                return;
            }
            if (write.done) self->post([done = std::move(write.done)](MainSide&) { done(std::nullopt); });
            self->writeNext();
        });
    }

    // Ends the connection in the way its state allows, and runs then, if given, with whether the
    // close succeeded.
    void closeWith(int closeCode, std::function<void(bool)> then) {
        // No close frame can be sent before the upgrade. Cancelling the lookup and closing the
        // socket makes the pending step complete with an error.
        if (!open_) {
            beast::error_code ignored;
            resolver_.cancel();
            beast::get_lowest_layer(ws()).socket().close(ignored);
            if (then) then(false);
            return;
        }
        // Only one close may run; a second caller hears false at once and the first goes on.
        if (closing_) {
            if (then) then(false);
            return;
        }
        // Set before the close starts, so the read it ends is not taken for a broken link.
        closing_ = true;
        // A peer that never answers the close must not hold the socket for long.
        beast::get_lowest_layer(ws()).expires_after(std::chrono::seconds(5));
        ws().async_close(websocket::close_reason(static_cast<std::uint16_t>(closeCode)),
                        [self = this->shared_from_this(), then = std::move(then)](beast::error_code code) {
                            beast::error_code ignored;
                            beast::get_lowest_layer(self->ws()).socket().close(ignored);
                            if (then) then(!code);
                        });
    }

    // May be reached from a failed read, a failed write and the close for the same finish. The
    // callback is taken out first, so it runs once.
    void finishWith(bool ok) {
        stopped_ = true;
        if (auto done = std::move(finishDone_)) {
            // A moved-from std::function has no guaranteed state; clearing it makes the next call
            // find it empty.
            finishDone_ = nullptr;
            done(ok);
        }
        if (!ok) {
            beast::error_code ignored;
            beast::get_lowest_layer(ws()).socket().close(ignored);
        }
    }

    websocket::stream<Stream>& ws() { return *stream_; }

    // Declared first because the resolver and the stream are built from it. Their handlers run on
    // it too, so the queue and the flags below need no lock.
    net::strand<net::io_context::executor_type> strand_;
    tcp::resolver resolver_;
    std::unique_ptr<websocket::stream<Stream>> stream_;
    Target target_;
    WebSocketTask::Request request_;
    std::weak_ptr<MainSide> main_;
    websocket::response_type response_;
    beast::flat_buffer buffer_;
    // A deque because adding at the back leaves the front element where it is, and a write in
    // flight reads from that element.
    std::deque<Write> writes_;
    bool open_ = false;
    bool writing_ = false;
    bool stopped_ = false;
    bool closing_ = false;
    bool finishing_ = false;
    int finishCode_ = 1000;
    std::function<void(bool)> finishDone_;
};

// The owner's end of a link. It holds MainSide strongly and the session weakly, so dropping the
// task silences every step still waiting in the run loop.
class BeastWebSocketTask : public WebSocketTask {
public:
    BeastWebSocketTask(NetworkThread& thread, net::ssl::context& tls, Request request)
        : main_(std::make_shared<MainSide>()) {
        auto target = parseUrl(request.url);
        if (!target) {
            // Remembered, not thrown: resume() reports it through the failure callback, where the
            // owner already listens.
            invalidUrl_ = true;
            return;
        }
        if (target->secure) {
            session_ = std::make_shared<StreamSession<beast::ssl_stream<beast::tcp_stream>>>(
                thread.context(), tls, std::move(*target), std::move(request), main_);
        } else {
            session_ = std::make_shared<StreamSession<beast::tcp_stream>>(thread.context(), tls, std::move(*target),
                                                                          std::move(request), main_);
        }
    }

    ~BeastWebSocketTask() override {
        // A finished task is already marked ended, so dropping it does not cut its goodbye short.
        // 1001 is the protocol's "going away".
        if (session_ && !main_->ended) session_->cancel(1001);
    }

    // Callbacks are stored before the session starts, so no event can miss them. Call it once;
    // nothing here stops a second start.
    void resume(OnMessage onMessage, OnFailure onFailure) override {
        main_->onMessage = std::move(onMessage);
        main_->onFailure = std::move(onFailure);
        if (invalidUrl_) {
            std::weak_ptr<MainSide> main = main_;
            RunLoop::main().post([main] {
                auto side = main.lock();
                if (!side || side->ended) return;
                side->ended = true;
                if (auto handler = std::move(side->onFailure)) {
                    handler(Error("The relay's address cannot be used", NetError::badAddress));
                }
            });
            return;
        }
        session_->start();
    }

    void send(std::string text, std::function<void(std::optional<Error>)> done) override {
        if (session_ && !main_->ended) session_->send(std::move(text), std::move(done));
    }

    // Marks the main side ended at once, so even events already posted are dropped; the close
    // itself follows on the strand.
    void cancel(int closeCode, std::string = {}) override {
        if (main_->ended) return;
        main_->ended = true;
        main_->onMessage = nullptr;
        main_->onFailure = nullptr;
        if (session_) session_->cancel(closeCode);
    }

    void finish(std::vector<std::string> texts, int closeCode, std::function<void(bool)> done) override {
        // Read before the flag is set, since it decides whether there is still a link to finish.
        // Without one, done runs inside this call.
        const bool ended = main_->ended;
        main_->ended = true;
        main_->onMessage = nullptr;
        main_->onFailure = nullptr;
        if (!session_ || ended) {
            done(false);
            return;
        }
        finishing_ = true;
        session_->finish(std::move(texts), closeCode, std::move(done));
    }

    int httpStatus() const override { return main_->httpStatus; }
    std::optional<int> closeCode() const override { return main_->closeCode; }
    std::optional<std::string> closeReason() const override { return main_->closeReason; }

    bool finishing() const { return finishing_; }

private:
    std::shared_ptr<MainSide> main_;
    std::shared_ptr<Session> session_;
    bool invalidUrl_ = false;
    bool finishing_ = false;
};

} // namespace

// A null context selects the network thread's own. Both are kept as references and must outlive
// the client.
BeastWebSocketClient::BeastWebSocketClient(NetworkThread& thread, boost::asio::ssl::context* tls)
    : thread_(thread), tls_(tls ? *tls : thread.tls()) {}

BeastWebSocketClient::~BeastWebSocketClient() { invalidate(); }

// The client holds tasks weakly, so callers decide how long they live; expired entries are swept
// out here. After invalidate() a new task comes back already cancelled and its callbacks never
// run.
std::shared_ptr<WebSocketTask> BeastWebSocketClient::makeTask(WebSocketTask::Request request) {
    auto task = std::make_shared<BeastWebSocketTask>(thread_, tls_, std::move(request));
    std::erase_if(tasks_, [](const auto& held) { return held.expired(); });
    tasks_.push_back(task);
    if (invalidated_) task->cancel(1001);
    return task;
}

void BeastWebSocketClient::invalidate() {
    invalidated_ = true;
    for (const auto& held : tasks_) {
        // The cast holds because makeTask() is the only place that adds to the list. An expired
        // entry gives null and is skipped.
        auto task = std::static_pointer_cast<BeastWebSocketTask>(held.lock());
        // A task saying goodbye finishes on its own.
        if (task && !task->finishing()) task->cancel(1001);
    }
    tasks_.clear();
}

} // namespace fernlow::platform
