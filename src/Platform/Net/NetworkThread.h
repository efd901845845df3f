#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ssl/context.hpp>

#include <memory>
#include <thread>

namespace fernlow::platform {

// The one network thread of the process: every HTTPS request and WebSocket of the program runs on its io_context,
// and hands its results back to the main thread through RunLoop::post. Started on first use, stopped at exit.
class NetworkThread {
public:
    static NetworkThread& shared();

    // A thread of its own for tests, stopped and joined when destroyed.
    NetworkThread();
    ~NetworkThread();
    NetworkThread(const NetworkThread&) = delete;
    NetworkThread& operator=(const NetworkThread&) = delete;

    boost::asio::io_context& context() { return context_; }
    // TLS 1.2 or later, peers verified against the system's certificate store. Host names are checked by each
    // connection (SNI and RFC 6125 name checks), since one context serves every host.
    boost::asio::ssl::context& tls() { return tls_; }

    // Stops the loop and joins the thread; what is still pending is abandoned. Called once, from the main thread.
    void stop();

private:
    boost::asio::io_context context_;
    boost::asio::ssl::context tls_;
    std::unique_ptr<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> work_;
    std::thread thread_;
};

} // namespace fernlow::platform
