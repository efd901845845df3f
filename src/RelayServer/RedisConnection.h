#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/steady_timer.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

struct redisAsyncContext;
struct redisReply;

namespace fernlow::relay {

// One connection to Redis through hiredis's asynchronous interface, driven by the relay's io_context: hiredis's
// read and write wishes become waits on the socket. A lost or refused connection is tried again with a back-off
// of 0.1 s doubling to 5 s; while it is down every command completes at once without a reply.
class RedisConnection {
public:
    // The reply, or null when there is none (no connection, or it broke before the answer).
    using Reply = std::function<void(redisReply* reply)>;

    RedisConnection(boost::asio::io_context& context, std::string host, int port, std::function<void(bool up)> changed);
    ~RedisConnection();
    RedisConnection(const RedisConnection&) = delete;
    RedisConnection& operator=(const RedisConnection&) = delete;

    void connect();
    bool up() const { return up_; }
    // Sends one command; a subscription's callback is called again for every message.
    void command(const std::vector<std::string>& arguments, Reply done);

private:
    struct Pending;

    static void addRead(void* self);
    static void delRead(void* self);
    static void addWrite(void* self);
    static void delWrite(void* self);
    static void cleanup(void* self);
    static void connected(const redisAsyncContext* context, int status);
    static void disconnected(const redisAsyncContext* context, int status);
    static void replied(redisAsyncContext* context, void* reply, void* pending);

    void waitRead();
    void waitWrite();
    void lost();

    boost::asio::io_context& context_;
    std::string host_;
    int port_;
    std::function<void(bool)> changed_;
    redisAsyncContext* redis_ = nullptr;
    std::unique_ptr<boost::asio::posix::stream_descriptor> socket_;
    bool wantRead_ = false;
    bool wantWrite_ = false;
    bool reading_ = false;
    bool writing_ = false;
    bool up_ = false;
    double backoff_ = 0.1;
    boost::asio::steady_timer retry_;
    std::shared_ptr<RedisConnection*> self_;
};

} // namespace fernlow::relay
