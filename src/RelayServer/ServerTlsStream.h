#pragma once

#include <boost/asio/post.hpp>
#include <boost/beast/core/bind_handler.hpp>
#include <boost/beast/core/role.hpp>
#include <boost/beast/core/stream_traits.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>

#include <chrono>
#include <memory>
#include <utility>

namespace fernlow::relay {

// A TLS room connection. After a WebSocket closing handshake the relay sends its close_notify and closes the TCP
// connection after at most a short wait for the client's, instead of waiting for the client without bound: TLS
// does not ask the closing side to wait for the answer, and a client that never sends one would otherwise hold
// the socket, and keep a stopping relay waiting, until its idle timeout.
class ServerTlsStream : public boost::beast::ssl_stream<boost::beast::tcp_stream> {
public:
    using boost::beast::ssl_stream<boost::beast::tcp_stream>::ssl_stream;

    // How long the close_notify's answer is waited for.
    static constexpr auto closeNotifyWait = std::chrono::milliseconds(200);
};

inline void teardown(boost::beast::role_type role, ServerTlsStream& stream, boost::beast::error_code& code) {
    (void)role;
    auto& tcp = boost::beast::get_lowest_layer(stream);
    boost::beast::error_code ignored;
    tcp.socket().shutdown(boost::asio::socket_base::shutdown_both, ignored);
    tcp.socket().close(code);
}

template <class TeardownHandler>
void async_teardown(boost::beast::role_type role, ServerTlsStream& stream, TeardownHandler&& handler) {
    (void)role;
    boost::beast::get_lowest_layer(stream).expires_after(ServerTlsStream::closeNotifyWait);
    stream.async_shutdown([&stream, handler = std::forward<TeardownHandler>(handler)](boost::beast::error_code) mutable {
        auto& tcp = boost::beast::get_lowest_layer(stream);
        tcp.expires_never();
        boost::beast::error_code ignored;
        tcp.socket().shutdown(boost::asio::socket_base::shutdown_both, ignored);
        tcp.socket().close(ignored);
        // The handshake itself is done: a client that did not answer the close_notify is no failure of it.
        boost::asio::post(stream.get_executor(), boost::beast::bind_front_handler(std::move(handler), boost::beast::error_code{}));
    });
}

} // namespace fernlow::relay
