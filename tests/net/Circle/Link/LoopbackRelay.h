#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace fernlow::testing {

// A bare relay room on 127.0.0.1 for what the relay service (src/RelayServer) must never do or show: it admits
// every upgrade, says "ready" and forwards every text with its clock in front, but also lets a test record what the
// relay saw and send or close anything it likes (a hostile relay). It runs on a thread of its own.
class LoopbackRelay {
public:
    struct Options {
        boost::asio::ssl::context* tls = nullptr; // none: plain WebSocket
    };

    struct Upgrade {
        std::string target;
        std::map<std::string, std::string> headers;
    };

    explicit LoopbackRelay(Options options);
    ~LoopbackRelay();

    unsigned short port() const { return port_; }

    std::vector<Upgrade> upgrades();
    std::vector<std::string> received();
    std::vector<int> closeCodes();
    std::size_t connections();

    void sendAll(std::string text);
    void closeAll(int code, std::string reason);

    class Connection;

private:
    void accept();
    void forward(const std::string& text);

    Options options_;
    boost::asio::io_context context_;
    boost::asio::ip::tcp::acceptor acceptor_;
    unsigned short port_ = 0;
    std::mutex mutex_;
    std::vector<Upgrade> upgrades_;
    std::vector<std::string> received_;
    std::vector<int> closeCodes_;
    std::vector<std::weak_ptr<Connection>> connections_;
    std::thread thread_;
};

} // namespace fernlow::testing
