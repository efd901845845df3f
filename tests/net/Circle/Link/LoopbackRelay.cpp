/*
 * Accepts WebSocket connections on a loopback port, plain or under TLS, records what clients send
 * and passes their texts on to the connected members. An accepted socket becomes a RoomConnection,
 * which goes through TLS handshake, HTTP upgrade and read loop in turn and reports back through
 * callbacks. The network work happens on the one thread that runs context_, while tests call the
 * public methods from theirs, so the records and the connection list are shared under mutex_. A
 * connection's own queue and open_ flag need no lock, because they are touched just in handlers on
 * that connection's strand.
 */
#include "net/Circle/Link/LoopbackRelay.h"

#include <boost/asio/ssl/stream.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <chrono>
#include <deque>

namespace fernlow::testing {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = net::ip::tcp;

// Hides the stream type, so that plain and TLS connections, two different template instances, fit
// in one list.
class LoopbackRelay::Connection {
public:
    virtual ~Connection() = default;
    virtual void send(std::string text) = 0;
    virtual void close(int code, std::string reason) = 0;
};

namespace {

template <class Stream>
class RoomConnection : public LoopbackRelay::Connection, public std::enable_shared_from_this<RoomConnection<Stream>> {
public:
    using Report = std::function<void(const std::string& what, const std::string& text, int code)>;

    // What follows the callbacks goes to the underlying stream: a socket alone for plain TCP, a
    // socket and the TLS context for TLS.
    template <class... Args>
    RoomConnection(std::function<void(LoopbackRelay::Upgrade)> onUpgrade, std::function<void(std::string)> onText,
                   std::function<void(int)> onClose, Args&&... args)
        : ws_(std::forward<Args>(args)...), onUpgrade_(std::move(onUpgrade)),
          onText_(std::move(onText)), onClose_(std::move(onClose)) {}

    // Call this once a shared_ptr owns the object, as shared_from_this() throws before that. From
    // here on the pending handlers hold the connection through self; when a step fails and starts
    // nothing further, the connection is freed.
    void start() {
        if constexpr (!std::is_same_v<Stream, beast::tcp_stream>) {
            ws_.next_layer().async_handshake(net::ssl::stream_base::server,
                                             [self = this->shared_from_this()](beast::error_code code) {
                                                 if (!code) self->readUpgrade();
                                             });
        } else {
            readUpgrade();
        }
    }

    void send(std::string text) override {
        // Posting moves the work to the connection's strand and never runs it inline, so callers
        // may hold the relay's mutex_ here.
        net::post(ws_.get_executor(), [self = this->shared_from_this(), text = std::move(text)]() mutable {
            self->outgoing_.push_back(std::move(text));
            // A size of 1 means no write was under way, so this call must start one. With more in
            // the queue, the completion of the current write goes on to the next text. Before
            // open_ is set, texts just collect.
            if (self->open_ && self->outgoing_.size() == 1) self->writeNext();
        });
    }

    void close(int code, std::string reason) override {
        net::post(ws_.get_executor(), [self = this->shared_from_this(), code, reason] {
            // A close frame has room for 125 bytes and the code takes two, so the reason may be at
            // most 123 bytes long.
            websocket::close_reason why(static_cast<std::uint16_t>(code));
            why.reason = reason;
            self->ws_.async_close(why, [self](beast::error_code) {});
        });
    }

private:
    void readUpgrade() {
        // The upgrade request is read by hand rather than by the WebSocket stream, so that its
        // target and headers can be recorded. async_accept is then given the parsed request, since
        // its bytes have already left the socket.
        http::async_read(ws_.next_layer(), buffer_, request_, [self = this->shared_from_this()](beast::error_code code, std::size_t) {
            if (code) return;
            LoopbackRelay::Upgrade upgrade;
            upgrade.target = std::string(self->request_.target());
            for (const auto& field : self->request_) {
                upgrade.headers[std::string(field.name_string())] = std::string(field.value());
            }
            // Reported before the handshake is answered, so a client that sees its connection open
            // can rely on the upgrade being in the record.
            self->onUpgrade_(upgrade);
            self->ws_.async_accept(self->request_, [self](beast::error_code code) {
                if (code) return;
                // Texts forwarded from other members while the handshake ran wait behind "ready": a write
                // before the socket is open would fail and leave the queue stalled.
                self->open_ = true;
                self->outgoing_.push_front("ready");
                self->writeNext();
                self->read();
            });
        });
    }

    void read() {
        ws_.async_read(buffer_, [self = this->shared_from_this()](beast::error_code code, std::size_t) {
            if (code) {
                // Just a proper WebSocket close has a code to report; a connection that breaks off
                // in another way ends the loop without an entry in closeCodes_.
                if (code == websocket::error::closed) self->onClose_(self->ws_.reason().code);
                return;
            }
            self->onText_(beast::buffers_to_string(self->buffer_.data()));
            // Without this the next message would be appended to the one already handled.
            self->buffer_.consume(self->buffer_.size());
            self->read();
        });
    }

    void writeNext() {
        ws_.text(true);
        // The buffer points into the front string without copying it. That string must stay in the
        // queue until the completion pops it; adding elements at either end of a deque does not
        // move the others.
        ws_.async_write(net::buffer(outgoing_.front()), [self = this->shared_from_this()](beast::error_code code, std::size_t) {
            self->outgoing_.pop_front();
            if (code) {
                // A dead socket takes no more: later sends must not wait behind texts that will never go.
                self->open_ = false;
                self->outgoing_.clear();
                return;
            }
            if (!self->outgoing_.empty()) self->writeNext();
        });
    }

    websocket::stream<Stream> ws_;
    std::function<void(LoopbackRelay::Upgrade)> onUpgrade_;
    std::function<void(std::string)> onText_;
    std::function<void(int)> onClose_;
    beast::flat_buffer buffer_;
    http::request<http::string_body> request_;
    std::deque<std::string> outgoing_;
    bool open_ = false;
};

} // namespace

// Port 0 lets the system choose a free port, which is read back for port(). The first accept is
// queued before the thread starts, because run() returns at once when it finds no work.
LoopbackRelay::LoopbackRelay(Options options)
    : options_(options), acceptor_(context_, tcp::endpoint(net::ip::make_address("127.0.0.1"), 0)) {
    port_ = acceptor_.local_endpoint().port();
    accept();
    thread_ = std::thread([this] { context_.run(); });
}

LoopbackRelay::~LoopbackRelay() {
    // stop() makes run() return without waiting for open connections. The join must come before
    // the members go, as running handlers use mutex_ and the records through this.
    context_.stop();
    thread_.join();
}

void LoopbackRelay::accept() {
    // The new socket gets a strand of its own as its executor, on which the connection's handlers
    // then run.
    acceptor_.async_accept(net::make_strand(context_), [this](beast::error_code code, tcp::socket socket) {
        if (code) return;
        auto onUpgrade = [this](Upgrade upgrade) {
            std::lock_guard lock(mutex_);
            upgrades_.push_back(std::move(upgrade));
        };
        auto onText = [this](std::string text) {
            {
                // The lock ends before forward(), which takes the same non-recursive mutex and
                // would otherwise deadlock.
                std::lock_guard lock(mutex_);
                received_.push_back(text);
            }
            forward(text);
        };
        auto onClose = [this](int closeCode) {
            std::lock_guard lock(mutex_);
            closeCodes_.push_back(closeCode);
        };
        std::shared_ptr<Connection> connection;
        // The TLS context is borrowed through a pointer, so it has to outlive the relay.
        if (options_.tls) {
            auto room = std::make_shared<RoomConnection<beast::ssl_stream<beast::tcp_stream>>>(
                onUpgrade, onText, onClose, std::move(socket), *options_.tls);
            room->start();
            connection = room;
        } else {
            auto room = std::make_shared<RoomConnection<beast::tcp_stream>>(onUpgrade, onText, onClose,
                                                                             std::move(socket));
            room->start();
            connection = room;
        }
        {
            // Adding the connection after start() loses nothing: its handlers need this same
            // thread, which is still busy here. The list holds weak pointers, so it does not keep
            // a finished connection alive.
            std::lock_guard lock(mutex_);
            connections_.push_back(connection);
        }
        // One call accepts one socket, so the next accept has to be queued here. An accept error
        // returns earlier and ends the chain.
        accept();
    });
}

// Turns a received text into what members get. A "drop:" text goes to nobody, and a "keep:" text
// loses its prefix and two fields: in "keep:a:b:hello" the colons found are at 6 and 8, so "hello"
// is left. With fewer colons, as in "keep:a", nothing is forwarded. The text was recorded in full
// before this.
void LoopbackRelay::forward(const std::string& text) {
    std::string frame = text;
    if (text.rfind("drop:", 0) == 0) return;
    if (text.rfind("keep:", 0) == 0) {
        const auto first = text.find(':', 5);
        const auto second = first == std::string::npos ? first : text.find(':', first + 1);
        if (second == std::string::npos) return;
        frame = text.substr(second + 1);
    }
    const auto stamp = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count();
    const std::string stamped = std::to_string(stamp) + ":" + frame;
    std::lock_guard lock(mutex_);
    // The sender is in this list too, so it gets its own text back, stamped with milliseconds
    // since the epoch.
    for (const auto& held : connections_) {
        if (auto connection = held.lock()) connection->send(stamped);
    }
}

std::vector<LoopbackRelay::Upgrade> LoopbackRelay::upgrades() {
    std::lock_guard lock(mutex_);
    return upgrades_;
}

std::vector<std::string> LoopbackRelay::received() {
    std::lock_guard lock(mutex_);
    return received_;
}

std::vector<int> LoopbackRelay::closeCodes() {
    std::lock_guard lock(mutex_);
    return closeCodes_;
}

std::size_t LoopbackRelay::connections() {
    std::lock_guard lock(mutex_);
    std::size_t count = 0;
    // Expired entries stay in the list, so the live ones have to be counted instead of taking its
    // size.
    for (const auto& held : connections_) count += !held.expired();
    return count;
}

// Sends the text as it is, without the clock that forward() puts in front and without recording
// it.
void LoopbackRelay::sendAll(std::string text) {
    std::lock_guard lock(mutex_);
    for (const auto& held : connections_) {
        if (auto connection = held.lock()) connection->send(text);
    }
}

void LoopbackRelay::closeAll(int code, std::string reason) {
    std::lock_guard lock(mutex_);
    for (const auto& held : connections_) {
        if (auto connection = held.lock()) connection->close(code, reason);
    }
}

} // namespace fernlow::testing
