/*
 * Runs hiredis's asynchronous client on an Asio io_context. hiredis asks for events through the
 * add, del and cleanup hooks, one-shot waits on socket_ serve them, and the wait handlers give
 * control back to hiredis, which then calls replied() or heard(). The hiredis context owns the
 * socket; socket_ merely borrows its descriptor. lost() starts the retry timer after a failed
 * attempt or a dropped connection, and connected() restores the subscriptions from channels_. The
 * flags and maps have no lock, so calls must not run concurrently with the io_context's handlers.
 */
#include "RelayServer/RedisConnection.h"

#include "Platform/Log.h"

#include <hiredis/async.h>
#include <hiredis/hiredis.h>

#include <algorithm>
#include <string_view>

namespace fernlow::relay {

namespace net = boost::asio;

// Allocated by command() and carried through hiredis as a void pointer. It is deleted in
// replied(), or in send() when hiredis does not accept the command.
struct RedisConnection::Pending {
    Reply done;
};

RedisConnection::RedisConnection(net::io_context& context, std::string host, int port, std::function<void(bool)> changed)
    : context_(context), host_(std::move(host)), port_(port), changed_(std::move(changed)), retry_(context),
      self_(std::make_shared<RedisConnection*>(this)) {}

RedisConnection::~RedisConnection() {
    retry_.cancel();
    // Cleared first so that the owner is not called back while this object is being torn down.
    changed_ = nullptr;
    if (redis_) {
        redisAsyncContext* redis = redis_;
        redis->data = nullptr;
        // Pending callbacks are called without a reply and free their state; the hooks no longer reach us.
        redisAsyncFree(redis);
    }
    // Lets go of the descriptor, which socket_'s own destructor would otherwise close although it
    // belongs to hiredis.
    if (socket_) socket_->release();
}

void RedisConnection::connect() {
    if (redis_) return;
    redis_ = redisAsyncConnect(host_.c_str(), port_);
    if (!redis_ || redis_->err) {
        if (redis_) redisAsyncFree(redis_);
        redis_ = nullptr;
        lost();
        return;
    }
    redis_->data = this;
    redis_->ev.data = this;
    redis_->ev.addRead = &RedisConnection::addRead;
    redis_->ev.delRead = &RedisConnection::delRead;
    redis_->ev.addWrite = &RedisConnection::addWrite;
    redis_->ev.delWrite = &RedisConnection::delWrite;
    redis_->ev.cleanup = &RedisConnection::cleanup;
    socket_ = std::make_unique<net::posix::stream_descriptor>(context_, redis_->c.fd);
    // Setting this callback makes hiredis ask for a write event, by which it learns how the
    // connect ended. The hooks and socket_ must therefore be in place already: without socket_,
    // waitWrite() would start no wait.
    redisAsyncSetConnectCallback(redis_, &RedisConnection::connected);
    redisAsyncSetDisconnectCallback(redis_, &RedisConnection::disconnected);
}

// Callers set redis_ to null first, or the retry's connect() would return at once. changed_ hears
// of a loss only if the connection had been up, so repeated failed attempts stay silent. The waits
// run 0.1, 0.2, 0.4, 0.8, 1.6, 3.2 and then 5 s, until connected() resets them.
void RedisConnection::lost() {
    const bool was = up_;
    up_ = false;
    if (was) platform::logWarning("relay", "The Redis connection to " + host_ + " was lost");
    if (was && changed_) changed_(false);
    retry_.expires_after(std::chrono::duration_cast<net::steady_timer::duration>(std::chrono::duration<double>(backoff_)));
    backoff_ = std::min(backoff_ * 2, 5.0);
    retry_.async_wait([weak = std::weak_ptr<RedisConnection*>(self_)](const boost::system::error_code& code) {
        if (auto self = weak.lock(); self && !code) (*self)->connect();
    });
}

void RedisConnection::connected(const redisAsyncContext* context, int status) {
    auto* self = static_cast<RedisConnection*>(context->data);
    if (!self) return;
    if (status != REDIS_OK) {
        // hiredis frees a context that failed to connect when this returns, without a disconnect callback.
        self->redis_ = nullptr;
        self->lost();
        return;
    }
    self->up_ = true;
    self->backoff_ = 0.1;
    platform::logInfo("relay", "Connected to Redis at " + self->host_ + ":" + std::to_string(self->port_));
    // The old counts belong to a connection whose answers will not come any more. The SUBSCRIBEs
    // go out before changed_ is called, so awaiting() is already true for these channels when the
    // owner hears of the connection.
    self->unanswered_.clear();
    for (const auto& [channel, handler] : self->channels_) {
        ++self->unanswered_[channel];
        self->send({"SUBSCRIBE", channel}, nullptr);
    }
    if (self->changed_) self->changed_(true);
}

void RedisConnection::disconnected(const redisAsyncContext* context, int) {
    auto* self = static_cast<RedisConnection*>(context->data);
    if (!self) return;
    // hiredis frees the context when this returns.
    self->redis_ = nullptr;
    self->lost();
}

void RedisConnection::addRead(void* data) {
    auto* self = static_cast<RedisConnection*>(data);
    self->wantRead_ = true;
    self->waitRead();
}

// A wait already running is left alone; its handler checks the flag and does nothing.
void RedisConnection::delRead(void* data) { static_cast<RedisConnection*>(data)->wantRead_ = false; }

void RedisConnection::addWrite(void* data) {
    auto* self = static_cast<RedisConnection*>(data);
    self->wantWrite_ = true;
    self->waitWrite();
}

void RedisConnection::delWrite(void* data) { static_cast<RedisConnection*>(data)->wantWrite_ = false; }

void RedisConnection::cleanup(void* data) {
    auto* self = static_cast<RedisConnection*>(data);
    self->wantRead_ = false;
    self->wantWrite_ = false;
    if (self->socket_) {
        boost::system::error_code ignored;
        // Cancelling ends the running waits with an error, and their handlers then clear reading_
        // and writing_ for the next connection.
        self->socket_->cancel(ignored);
        // hiredis closes the socket itself.
        self->socket_->release();
    }
}

// Keeps at most one read wait running, since hiredis may ask again while one is pending.
void RedisConnection::waitRead() {
    if (reading_ || !wantRead_ || !socket_ || !socket_->is_open()) return;
    reading_ = true;
    socket_->async_wait(net::posix::stream_descriptor::wait_read,
                        [weak = std::weak_ptr<RedisConnection*>(self_), socket = socket_.get()](const boost::system::error_code& code) {
                            auto self = weak.lock();
                            if (!self) return;
                            RedisConnection& connection = **self;
                            // A late handler from a replaced socket must not touch the flags of
                            // the new one.
                            if (connection.socket_.get() != socket) return;
                            // Cleared before hiredis runs, because redisAsyncHandleRead() may call
                            // addRead(), which can then start the next wait. The waitRead() below
                            // does nothing in that case.
                            connection.reading_ = false;
                            if (code || !connection.redis_ || !connection.wantRead_) return;
                            redisAsyncHandleRead(connection.redis_);
                            connection.waitRead();
                        });
}

// Works like waitRead(). hiredis withdraws its wish through delWrite() once its output is sent; a
// socket is writable most of the time, so waiting on regardless would keep the loop spinning.
void RedisConnection::waitWrite() {
    if (writing_ || !wantWrite_ || !socket_ || !socket_->is_open()) return;
    writing_ = true;
    socket_->async_wait(net::posix::stream_descriptor::wait_write,
                        [weak = std::weak_ptr<RedisConnection*>(self_), socket = socket_.get()](const boost::system::error_code& code) {
                            auto self = weak.lock();
                            if (!self) return;
                            RedisConnection& connection = **self;
                            if (connection.socket_.get() != socket) return;
                            connection.writing_ = false;
                            if (code || !connection.redis_ || !connection.wantWrite_) return;
                            redisAsyncHandleWrite(connection.redis_);
                            connection.waitWrite();
                        });
}

// hiredis frees the reply after this returns, so done must copy what it wants to keep.
void RedisConnection::replied(redisAsyncContext*, void* reply, void* data) {
    auto* pending = static_cast<Pending*>(data);
    if (pending->done) pending->done(static_cast<redisReply*>(reply));
    delete pending;
}

void RedisConnection::heard(redisAsyncContext* context, void* reply, void*) {
    auto* self = static_cast<RedisConnection*>(context->data);
    const auto* answer = static_cast<const redisReply*>(reply);
    // Without a reply the connection is ending; its subscriptions are made again on the next one.
    if (!self || !answer || answer->type != REDIS_REPLY_ARRAY || answer->elements != 3) return;
    const redisReply* kind = answer->element[0];
    const redisReply* channel = answer->element[1];
    const redisReply* text = answer->element[2];
    if (kind->type == REDIS_REPLY_STRING && std::string_view(kind->str, kind->len) == "subscribe" &&
        channel->type == REDIS_REPLY_STRING) {
        const std::string name(channel->str, channel->len);
        const auto waiting = self->unanswered_.find(name);
        // After subscribe, unsubscribe and subscribe in quick succession the count is 2: the first
        // answer lowers it to 1 and stops here, the second reaches 0 and goes on.
        if (waiting == self->unanswered_.end() || --waiting->second > 0) return;
        // Erased before answered_ is called, so that awaiting() is already false inside it.
        self->unanswered_.erase(waiting);
        if (self->channels_.contains(name) && self->answered_) self->answered_(name);
        return;
    }
    if (kind->type != REDIS_REPLY_STRING || std::string_view(kind->str, kind->len) != "message" ||
        channel->type != REDIS_REPLY_STRING || text->type != REDIS_REPLY_STRING) {
        return;
    }
    const auto found = self->channels_.find(std::string_view(channel->str, channel->len));
    // A message may still arrive after unsubscribe() has removed its handler; it is dropped.
    if (found == self->channels_.end()) return;
    // The handler may unsubscribe, so it is called from a copy.
    const Message handler = found->second;
    handler(std::string_view(text->str, text->len));
}

// Needs a non-null redis_, which the callers check. Lengths are passed along, so arguments may
// contain spaces and zero bytes.
void RedisConnection::send(const std::vector<std::string>& arguments, Pending* pending) {
    std::vector<const char*> texts;
    std::vector<std::size_t> lengths;
    for (const auto& argument : arguments) {
        texts.push_back(argument.data());
        lengths.push_back(argument.size());
    }
    redisCallbackFn* callback = pending ? &RedisConnection::replied : &RedisConnection::heard;
    if (redisAsyncCommandArgv(redis_, callback, pending, static_cast<int>(texts.size()), texts.data(), lengths.data()) !=
            REDIS_OK &&
        pending) {
        // hiredis does not call back for a command it refused, so the caller is answered here,
        // with done moved out before its holder is deleted.
        Reply failed = std::move(pending->done);
        delete pending;
        if (failed) failed(nullptr);
    }
}

void RedisConnection::command(const std::vector<std::string>& arguments, Reply done) {
    if (!up_ || !redis_) {
        if (done) done(nullptr);
        return;
    }
    send(arguments, new Pending{std::move(done)});
}

// While the connection is down the handler is just stored, and connected() sends the SUBSCRIBE
// later. Subscribing again replaces the handler.
void RedisConnection::subscribe(const std::string& channel, Message handler) {
    channels_[channel] = std::move(handler);
    if (up_ && redis_) {
        ++unanswered_[channel];
        send({"SUBSCRIBE", channel}, nullptr);
    }
}

// unanswered_ is left as it is, because a SUBSCRIBE still under way will be answered and heard()
// must count it.
void RedisConnection::unsubscribe(const std::string& channel) {
    if (channels_.erase(channel) == 0) return;
    if (up_ && redis_) send({"UNSUBSCRIBE", channel}, nullptr);
}

} // namespace fernlow::relay
