/*
 * Checks that a WebSocket client still reports the relay's close code and reason when the TCP
 * connection is cut without a TLS shutdown. AbruptTlsRelay plays the server with blocking calls on
 * its own thread, writing the close frame by hand beneath the WebSocket layer. The test runs the
 * real client on a network thread and pumps the main run loop until the failure callback has come,
 * once for each reason.
 */
#include "net/PumpUntil.h"
#include "net/TestCertificate.h"

#include "Platform/ManualRunLoop.h"
#include "Platform/Net/BeastWebSocket.h"
#include "Platform/NetError.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>

namespace fernlow::platform {
namespace {

namespace net = boost::asio;
namespace ssl = boost::asio::ssl;
namespace websocket = boost::beast::websocket;
using tcp = net::ip::tcp;

// A relay that accepts one TLS WebSocket, sends a close frame with a code and a reason, and then drops the TCP
// connection at once, without TLS's close_notify: what relays behind some proxies do.
class AbruptTlsRelay {
public:
    // The acceptor is listening before the thread starts, so port() is valid and a client can
    // connect at once. The thread serves a single connection and gives up silently on an error. It
    // holds the TLS context by reference, so the context must outlive this object, while code and
    // reason are copies.
    AbruptTlsRelay(ssl::context& tls, std::uint16_t code, std::string reason)
        : acceptor_(io_, {net::ip::make_address("127.0.0.1"), 0}) {
        thread_ = std::thread([this, &tls, code, reason = std::move(reason)] {
            boost::system::error_code error;
            tcp::socket socket(io_);
            acceptor_.accept(socket, error);
            if (error) return;
            websocket::stream<boost::beast::ssl_stream<tcp::socket>> ws(std::move(socket), tls);
            ws.next_layer().handshake(ssl::stream_base::server, error);
            if (error) return;
            ws.accept(error);
            if (error) return;
            // A server's close frame is not masked: FIN + close opcode, the length, the code, the reason.
            std::string frame;
            frame.push_back(static_cast<char>(0x88));
            // One length byte is enough up to 125, so the reason may have at most 123 bytes. For
            // "rate" the length is 2 + 4 = 6.
            frame.push_back(static_cast<char>(2 + reason.size()));
            // The code goes out with its high byte first: 4000 is 0x0FA0, sent as 0x0F and 0xA0.
            frame.push_back(static_cast<char>(code >> 8));
            frame.push_back(static_cast<char>(code & 0xFF));
            frame += reason;
            // Written to the TLS stream below ws, so the WebSocket layer knows nothing of the
            // close and does not wait for the client's answering frame.
            net::write(ws.next_layer(), net::buffer(frame), error);
            // Give the client a moment to read the frame, then cut the connection under TLS.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            // Closes the plain TCP socket under both layers. Closing through the TLS stream would
            // send the close_notify that this case has to do without.
            boost::beast::get_lowest_layer(ws).close(error);
        });
    }
    ~AbruptTlsRelay() {
        boost::system::error_code ignored;
        acceptor_.close(ignored);
        if (thread_.joinable()) thread_.join();
    }

    std::uint16_t port() const { return acceptor_.local_endpoint().port(); }

private:
    net::io_context io_;
    tcp::acceptor acceptor_;
    std::thread thread_;
};

TEST(TlsCloseReason, TheRelaysReasonSurvivesATlsConnectionCutWithoutCloseNotify) {
    ManualRunLoop loop(0);
    // The loop must be the main one before the client exists and has to be pumped by the test, as
    // nothing else runs it.
    RunLoop::setMain(&loop);
    const auto certificate = testing::TestCertificate::make("localhost");
    ssl::context server(ssl::context::tls_server);
    server.use_certificate_chain(net::buffer(certificate.certificate));
    server.use_private_key(net::buffer(certificate.key), ssl::context::pem);
    ssl::context trusted(ssl::context::tls_client);
    // The certificate is self-signed, so trusting it as an authority is what lets verify_peer
    // succeed. The URL below says localhost to match the name in it.
    trusted.add_certificate_authority(net::buffer(certificate.certificate));
    trusted.set_verify_mode(ssl::verify_peer);

    for (const char* reason : {"rate", "invalid"}) {
        AbruptTlsRelay relay(server, 4000, reason);
        NetworkThread thread;
        auto client = std::make_shared<BeastWebSocketClient>(thread, &trusted);
        auto task = client->makeTask({"wss://localhost:" + std::to_string(relay.port()) + "/v2", 5, {}, 2048});
        std::optional<Error> failure;
        // The callback writes to failure by reference, so failure is declared outside it and the
        // task is reset before it goes out of scope.
        task->resume([](WebSocketTask::Message) {}, [&](Error error) { failure = error; });
        ASSERT_TRUE(fernlow::testing::pumpUntil(loop, [&] { return failure.has_value(); })) << reason;
        // The cut must show up as an ordinary close, not as a TLS or transport error that hides
        // what the relay said.
        EXPECT_EQ(failure->code, NetError::closed) << reason << ": " << failure->message;
        EXPECT_EQ(task->closeCode(), 4000) << reason;
        EXPECT_EQ(task->closeReason(), std::string(reason));
        // The task and the client go first, while the network thread they were made with is still
        // there; the thread is stopped last.
        task.reset();
        client.reset();
        thread.stop();
    }
    // loop is a local, so the global pointer to it must be cleared before the test returns.
    RunLoop::setMain(nullptr);
}

} // namespace
} // namespace fernlow::platform
