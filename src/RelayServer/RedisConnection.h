#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/steady_timer.hpp>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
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

    // Connects, and on every new connection subscribes again to the channels it had.
    void connect();
    bool up() const { return up_; }
    // Sends one command (not a subscription's; those are subscribe() and unsubscribe()).
    void command(const std::vector<std::string>& arguments, Reply done);

    // The texts published on a channel go to its handler until unsubscribe(). The handlers are the connection's
    // own, never hiredis's: hiredis hands a channel's callback to the newest SUBSCRIBE and calls it for an older
    // UNSUBSCRIBE still on its way, so state it held for us could be freed while a reply for it was pending.
    using Message = std::function<void(std::string_view text)>;
    void subscribe(const std::string& channel, Message handler);
    void unsubscribe(const std::string& channel);
    // Whether a SUBSCRIBE of the channel is still unanswered: until it is, what is published on the channel through
    // another connection may not reach this one.
    bool awaiting(std::string_view channel) const { return up_ && unanswered_.contains(channel); }
    // Called when the last SUBSCRIBE of a channel still subscribed to has been answered.
    void setAnswered(std::function<void(const std::string& channel)> answered) { answered_ = std::move(answered); }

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
    static void heard(redisAsyncContext* context, void* reply, void* unused);
    // A command with its pending reply, or a subscription's (null), whose replies go to heard().
    void send(const std::vector<std::string>& arguments, Pending* pending);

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
    std::map<std::string, Message, std::less<>> channels_;
    std::map<std::string, int, std::less<>> unanswered_; // SUBSCRIBEs sent on this connection, not yet answered
    std::function<void(const std::string&)> answered_;
    std::shared_ptr<RedisConnection*> self_;
};

} // namespace fernlow::relay
