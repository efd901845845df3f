/*
 * Serves HTTPS with blocking calls on one thread: accept, handshake, read one request, record it,
 * ask the handler, write the reply, close. Tests read the recorded requests from another thread,
 * so that list is kept under a mutex. The destructor ends the loop by setting a flag and then
 * connecting to its own port.
 */
#include "net/Circle/Relay/LoopbackHttps.h"

#include <boost/asio/ssl/stream.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>

#include <memory>
#include <stdexcept>

namespace fernlow::testing {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

} // namespace


LoopbackHttpsServer::LoopbackHttpsServer(const TestCertificate& certificate, Handler handler)
    : tls_(asio::ssl::context::tls_server), acceptor_(context_, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)),
      handler_(std::move(handler)) {
    tls_.use_certificate_chain(asio::buffer(certificate.certificate));
    tls_.use_private_key(asio::buffer(certificate.key), asio::ssl::context::pem);
    port_ = acceptor_.local_endpoint().port();
    // Started last, because serve() uses the certificate, the acceptor and the handler straight
    // away.
    thread_ = std::thread([this] { serve(); });
}

LoopbackHttpsServer::~LoopbackHttpsServer() {
    // Set before the connection below is made: otherwise serve() could miss the flag and wait for
    // a handshake from a socket that stays open, and silent, until after the join.
    stopping_ = true;
    boost::system::error_code ignored;
    // A connection to ourselves wakes the blocking accept.
    tcp::socket waker(context_);
    waker.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port_), ignored);
    thread_.join();
}

std::vector<platform::HttpRequest> LoopbackHttpsServer::received() const {
    std::lock_guard lock(mutex_);
    return received_;
}

void LoopbackHttpsServer::serve() {
    while (!stopping_) {
        boost::system::error_code error;
        tcp::socket socket(context_);
        acceptor_.accept(socket, error);
        if (error || stopping_) return;
        asio::ssl::stream<tcp::socket> stream(std::move(socket), tls_);
        stream.handshake(asio::ssl::stream_base::server, error);
        // A client that rejects the certificate ends up here or at the failed read, and leaves no
        // entry in received_.
        if (error) continue;
        beast::flat_buffer buffer;
        http::request<http::string_body> incoming;
        http::read(stream, buffer, incoming, error);
        if (error) continue;
        platform::HttpRequest request;
        request.method = std::string(incoming.method_string());
        request.url = std::string(incoming.target());
        for (const auto& field : incoming) {
            request.headers.push_back({std::string(field.name_string()), std::string(field.value())});
        }
        request.body = incoming.body();
        {
            std::lock_guard lock(mutex_);
            // Stored before the handler runs, so the request is on record by the time the client
            // has its answer. The lock is released first, which lets a handler call received().
            received_.push_back(request);
        }
        const Reply reply = handler_(request);
        if (reply.hang) {
            // Waits for the client to close its end.
            char byte;
            // Reads from the TCP socket below TLS, so whatever the client sends on giving up, or
            // its plain close, ends the wait.
            stream.next_layer().read_some(asio::buffer(&byte, 1), error);
            continue;
        }
        http::response<http::string_body> outgoing{static_cast<http::status>(reply.status), 11};
        for (const auto& header : reply.headers) outgoing.set(header.name, header.value);
        outgoing.set(http::field::connection, "close");
        outgoing.body() = reply.body;
        // The client needs one of the two to find the end of the body: chunked framing, or the
        // Content-Length that prepare_payload() sets.
        if (reply.chunked) {
            outgoing.chunked(true);
        } else {
            outgoing.prepare_payload();
        }
        http::write(stream, outgoing, error);
        stream.shutdown(error);
    }
}

} // namespace fernlow::testing
