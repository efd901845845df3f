/*
 * Runs one io_context on a thread of its own, held open by a work guard while nothing is queued,
 * until stop() ends the loop and joins the thread.
 */
#include "Platform/Net/NetworkThread.h"

#include "Platform/Log.h"

#include <boost/asio/executor_work_guard.hpp>

namespace fernlow::platform {

namespace {

boost::asio::ssl::context makeTls() {
    boost::asio::ssl::context tls(boost::asio::ssl::context::tls_client);
    tls.set_options(boost::asio::ssl::context::default_workarounds | boost::asio::ssl::context::no_sslv2 |
                    boost::asio::ssl::context::no_sslv3 | boost::asio::ssl::context::no_tlsv1 |
                    boost::asio::ssl::context::no_tlsv1_1);
    tls.set_verify_mode(boost::asio::ssl::verify_peer);
    boost::system::error_code error;
    tls.set_default_verify_paths(error);
    // Not fatal: the context is returned with peer verification still on, so a server whose
    // certificate cannot be verified is turned away.
    if (error) {
        logError("net", "The system's certificate store could not be read: " + error.message());
    }
    return tls;
}

} // namespace

NetworkThread& NetworkThread::shared() {
    // Never destroyed: connections still running at exit must not meet a destroyed io_context.
    static NetworkThread* thread = new NetworkThread();
    return *thread;
}

// Members are built in declaration order, so thread_ must stay last: its run() needs the context
// and the guard in place.
NetworkThread::NetworkThread()
    : tls_(makeTls()),
      work_(std::make_unique<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>>(
          context_.get_executor())),
      thread_([this] { context_.run(); }) {}

NetworkThread::~NetworkThread() { stop(); }

void NetworkThread::stop() {
    // A second call, such as the destructor's after an explicit stop(), finds the thread already
    // joined and does nothing.
    if (!thread_.joinable()) {
        return;
    }
    work_.reset();
    context_.stop();
    thread_.join();
}

} // namespace fernlow::platform
