#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <sys/socket.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

namespace fernlow::testing {

// A room member over a plain or TLS WebSocket with its own socket and io_context, doing exactly what a test asks:
// race an upgrade, keep silent after a closing handshake, or stop reading.
template <class Next> class BareMember {
public:
    BareMember() : ws_(makeNext()) {}

    // The upgrade's status: 101 when admitted (and "ready" heard), the refusal's otherwise.
    int open(std::uint16_t port, const std::string& room, const std::string& ticket) {
        boost::beast::error_code code;
        boost::beast::get_lowest_layer(ws_).connect(boost::asio::ip::tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), port), code);
        if (code) return -1;
        if constexpr (!std::is_same_v<Next, boost::beast::tcp_stream>) {
            ws_.next_layer().handshake(boost::asio::ssl::stream_base::client, code);
            if (code) return -2;
        }
        ws_.set_option(boost::beast::websocket::stream_base::decorator([room, ticket](boost::beast::websocket::request_type& request) {
            request.set("Authorization", "Bearer " + ticket);
            request.set("X-Meadow", room);
        }));
        // The blocking handshake does not hand over a refusal's response; the asynchronous one does.
        boost::beast::websocket::response_type response;
        ws_.async_handshake(response, "localhost", "/v2", [&code](boost::beast::error_code done) { code = done; });
        io_.run();
        io_.restart();
        if (code) return code == boost::beast::websocket::error::upgrade_declined ? static_cast<int>(response.result_int()) : -3;
        // The room's kept records come before "ready".
        replayed_.clear();
        for (int i = 0; i < 1000; ++i) {
            auto text = readWithin(5);
            if (!text) return -4;
            if (*text == "ready") return 101;
            replayed_.push_back(std::move(*text));
        }
        return -5;
    }

    // What the relay replayed before "ready" at the last open().
    const std::vector<std::string>& replayed() const { return replayed_; }

    std::string read() {
        boost::beast::flat_buffer buffer;
        boost::beast::error_code code;
        ws_.read(buffer, code);
        if (code) return "";
        return boost::beast::buffers_to_string(buffer.data());
    }

    // The next text within that many seconds; none when the socket ended or stayed silent (then it is closed).
    std::optional<std::string> readWithin(double seconds) {
        std::optional<std::string> text;
        bool done = false;
        boost::beast::flat_buffer buffer;
        ws_.async_read(buffer, [&](boost::beast::error_code code, std::size_t) {
            done = true;
            if (!code) text = boost::beast::buffers_to_string(buffer.data());
        });
        io_.run_for(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(seconds)));
        if (!done) {
            boost::beast::error_code ignored;
            socket().close(ignored);
            io_.run();
        }
        io_.restart();
        return text;
    }

    // The close code the relay sent, once a read has ended.
    int closeCode() const { return ws_.reason().code; }

    // 0 once written.
    int write(const std::string& text) {
        boost::beast::error_code code;
        ws_.write(boost::asio::buffer(text), code);
        return code ? -1 : 0;
    }

    // A client close frame (code 1000), written as raw bytes so that the client's side of the TCP connection stays
    // open whatever the relay does.
    void sendCloseFrame() {
        const std::array<unsigned char, 8> frame{0x88, 0x82, 0x11, 0x22, 0x33, 0x44,
                                                 static_cast<unsigned char>(0x03 ^ 0x11), static_cast<unsigned char>(0xe8 ^ 0x22)};
        boost::asio::write(ws_.next_layer(), boost::asio::buffer(frame));
    }

    // Reads raw bytes until the relay ends the connection: whether a close frame came first. A relay that never
    // ends it is cut off after a few seconds, so that the test fails rather than hangs.
    bool readCloseFrameThenEnd() {
        std::promise<void> done;
        std::thread watchdog([fd = socket().native_handle(), ended = done.get_future()] {
            if (ended.wait_for(std::chrono::seconds(3)) == std::future_status::timeout) ::shutdown(fd, SHUT_RDWR);
        });
        std::string bytes;
        std::array<char, 512> chunk{};
        for (;;) {
            boost::beast::error_code code;
            const std::size_t n = ws_.next_layer().read_some(boost::asio::buffer(chunk), code);
            bytes.append(chunk.data(), n);
            if (code) break;
        }
        done.set_value();
        watchdog.join();
        return !bytes.empty() && static_cast<unsigned char>(bytes[0]) == 0x88;
    }

    // The underlying connection, left open by the client.
    boost::asio::ip::tcp::socket& socket() { return boost::beast::get_lowest_layer(ws_).socket(); }

private:
    Next makeNext() {
        if constexpr (std::is_same_v<Next, boost::beast::tcp_stream>) {
            return Next(io_);
        } else {
            return Next(io_, tls_);
        }
    }

    boost::asio::io_context io_;
    boost::asio::ssl::context tls_{boost::asio::ssl::context::tls_client};
    boost::beast::websocket::stream<Next> ws_;
    std::vector<std::string> replayed_;
};

} // namespace fernlow::testing
