#pragma once

#include <boost/asio/post.hpp>
#include <boost/beast/core/bind_handler.hpp>
#include <boost/beast/core/role.hpp>
#include <boost/beast/core/tcp_stream.hpp>

#include <utility>

namespace fernlow::relay {

// A plain room connection. It differs from Beast's stream only in how a WebSocket closing handshake ends it: the
// relay closes the TCP connection itself as soon as the handshake is done, as the server's part is, instead of
// waiting for the client's FIN. A client that never closes its side would otherwise hold the socket, and keep a
// stopping relay waiting, until its idle timeout.
class ServerTcpStream : public boost::beast::tcp_stream {
public:
    using boost::beast::tcp_stream::tcp_stream;
};

// Found by argument lookup from the WebSocket stream's close, ahead of Beast's own for its base.
inline void teardown(boost::beast::role_type role, ServerTcpStream& stream, boost::beast::error_code& code) {
    (void)role;
    boost::beast::error_code ignored;
    stream.socket().shutdown(boost::asio::socket_base::shutdown_both, ignored);
    stream.socket().close(code);
}

template <class TeardownHandler>
void async_teardown(boost::beast::role_type role, ServerTcpStream& stream, TeardownHandler&& handler) {
    boost::beast::error_code code;
    teardown(role, stream, code);
    boost::asio::post(stream.get_executor(),
                      boost::beast::bind_front_handler(std::forward<TeardownHandler>(handler), code));
}

} // namespace fernlow::relay
