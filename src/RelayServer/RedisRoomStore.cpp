#include "RelayServer/RedisRoomStore.h"

#include <hiredis/hiredis.h>
#include <nlohmann/json.hpp>

#include <cmath>

namespace fernlow::relay {

namespace {

const std::string prefix = "fernlow:";

// A room's keys carry the room as their hash tag, so that a Redis Cluster holds them all in one slot and a script
// may touch them together. The channel is no key for PUBLISH and keeps its name, which relays of every version
// sharing a Redis meet on.
std::string channelOf(const std::string& room) { return prefix + "room:" + room; }
std::string orderOf(const std::string& room) { return prefix + "{" + room + "}:order"; }
std::string recordsOf(const std::string& room) { return prefix + "{" + room + "}:record:"; }
// The names earlier relays kept records under (ordered by one relay-wide counter); a room's records under them move
// to the new names the first time the room is touched.
std::string oldOrderOf(const std::string& room) { return prefix + "order:" + room; }
std::string oldRecordsOf(const std::string& room) { return prefix + "record:" + room + ":"; }

std::string milliseconds(double seconds) { return std::to_string(static_cast<long long>(std::ceil(seconds * 1000))); }

// The relay-wide count of kept bytes: the size of every record by its full key, and when each expires, so that
// the expired are taken off the count before a new record is weighed.
const std::string keptBytes = prefix + "kept:bytes";
const std::string keptSizes = prefix + "kept:sizes";
const std::string keptExpiry = prefix + "kept:expiry";

// Moves a room's records from the old names to the new, with their order, expiry and place in the relay-wide
// count; a record written under the new name since wins over the old one. Expects KEYS[1] as the order set, KEYS[3]
// as the old order set, KEYS[4..6] as the count, the sizes and the expiry set, and ARGV[6], ARGV[7] and ARGV[11] as
// the record key prefix, the order set's lifetime in ms and the old record key prefix.
const char* migrateOld = R"(
redis.replicate_commands()
if redis.call('EXISTS', KEYS[3]) == 1 then
  local old = redis.call('ZRANGE', KEYS[3], 0, -1, 'WITHSCORES')
  for i = 1, #old, 2 do
    local member, score = old[i], old[i + 1]
    local from, to = ARGV[11] .. member, ARGV[6] .. member
    local size = redis.call('HGET', KEYS[5], from)
    local expires = redis.call('ZSCORE', KEYS[6], from)
    if redis.call('EXISTS', from) == 1 and redis.call('EXISTS', to) == 0 then
      redis.call('RENAME', from, to)
      redis.call('ZADD', KEYS[1], score, member)
      if size then redis.call('HSET', KEYS[5], to, size) end
      if expires then redis.call('ZADD', KEYS[6], expires, to) end
    else
      redis.call('DEL', from)
      if size then redis.call('DECRBY', KEYS[4], size) end
    end
    redis.call('HDEL', KEYS[5], from)
    redis.call('ZREM', KEYS[6], from)
  end
  redis.call('DEL', KEYS[3])
  redis.call('PEXPIRE', KEYS[1], ARGV[7])
end
)";

// Takes the records expired by now off the relay-wide count (a bounded number per call, so that no call runs long).
// Expects KEYS[4..6] as the count, the sizes and the expiry set.
const char* sweepExpired = R"(
local clock = redis.call('TIME')
local now = tonumber(clock[1]) * 1000 + math.floor(tonumber(clock[2]) / 1000)
for _, gone in ipairs(redis.call('ZRANGEBYSCORE', KEYS[6], '-inf', now, 'LIMIT', 0, 64)) do
  local size = tonumber(redis.call('HGET', KEYS[5], gone) or '0')
  redis.call('DECRBY', KEYS[4], size)
  redis.call('HDEL', KEYS[5], gone)
  redis.call('ZREM', KEYS[6], gone)
end
)";

// Drops the listed keys whose record has expired, measures the rest, and keeps the new record if the room and the
// relay have room for it, publishing it in the same step so that no other text of the room comes between. Answers
// 1 kept, 0 over the room's bounds, 2 over the relay's. A write goes after the room's newest, so that its order
// needs no key outside the room. KEYS: order set, record key, old order set, relay count, sizes, expiry set.
// ARGV: key, text, ttl ms, most keys, most bytes, record key prefix, order set ttl ms, the room's channel, relay
// bytes, relay share, old record key prefix.
const std::string keepScript = std::string(migrateOld) + sweepExpired + R"(
local count, bytes = 0, 0
for _, member in ipairs(redis.call('ZRANGE', KEYS[1], 0, -1)) do
  local length = redis.call('STRLEN', ARGV[6] .. member)
  if length == 0 then
    redis.call('ZREM', KEYS[1], member)
  elseif member ~= ARGV[1] then
    count = count + 1
    bytes = bytes + length + #member
  end
end
local size = #ARGV[1] + #ARGV[2]
if count + 1 > tonumber(ARGV[4]) or bytes + size > tonumber(ARGV[5]) then return 0 end
local replaced = tonumber(redis.call('HGET', KEYS[5], KEYS[2]) or '0')
local total = tonumber(redis.call('GET', KEYS[4]) or '0') - replaced + size
local most = tonumber(ARGV[9])
if total > most or (total > most - math.floor(most / 8) and bytes + size > tonumber(ARGV[10])) then return 2 end
local newest = redis.call('ZREVRANGE', KEYS[1], 0, 0, 'WITHSCORES')
local order = (newest[2] and tonumber(newest[2]) or 0) + 1
redis.call('SET', KEYS[2], ARGV[2], 'PX', ARGV[3])
redis.call('ZADD', KEYS[1], order, ARGV[1])
redis.call('PEXPIRE', KEYS[1], ARGV[7])
redis.call('INCRBY', KEYS[4], size - replaced)
redis.call('HSET', KEYS[5], KEYS[2], size)
redis.call('ZADD', KEYS[6], now + tonumber(ARGV[3]), KEYS[2])
redis.call('PUBLISH', ARGV[8], ARGV[2])
return 1
)";

// Drops one record and takes it off the relay-wide count. KEYS as for keeping. ARGV: key, and as for keeping at 6,
// 7 and 11 (the others unused).
const std::string dropScript = std::string(migrateOld) + sweepExpired + R"(
redis.call('DEL', KEYS[2])
redis.call('ZREM', KEYS[1], ARGV[1])
local size = tonumber(redis.call('HGET', KEYS[5], KEYS[2]) or '0')
if size > 0 then
  redis.call('DECRBY', KEYS[4], size)
  redis.call('HDEL', KEYS[5], KEYS[2])
  redis.call('ZREM', KEYS[6], KEYS[2])
end
return 1
)";

// The room's records in write order, forgetting the expired. KEYS and ARGV as for dropping.
const std::string replayScript = std::string(migrateOld) + R"(
local texts = {}
for _, member in ipairs(redis.call('ZRANGE', KEYS[1], 0, -1)) do
  local text = redis.call('GET', ARGV[6] .. member)
  if text then table.insert(texts, text) else redis.call('ZREM', KEYS[1], member) end
end
return texts
)";

// KEYS: counter. ARGV: amount, window ms.
const char* countScript = R"(
if tonumber(ARGV[1]) == 0 then return tonumber(redis.call('GET', KEYS[1]) or '0') end
local n = redis.call('INCRBY', KEYS[1], ARGV[1])
if redis.call('PTTL', KEYS[1]) < 0 then redis.call('PEXPIRE', KEYS[1], ARGV[2]) end
return n
)";

bool isError(const redisReply* reply) { return !reply || reply->type == REDIS_REPLY_ERROR; }

} // namespace

RedisRoomStore::RedisRoomStore(boost::asio::io_context& context, std::string host, int port,
                               const RelayLimits& limits, const platform::Clock& clock)
    : limits_(limits), clock_(clock),
      commands_(context, host, port, [this](bool up) { changed(up); }),
      subscriptions_(context, host, port, [this](bool up) { changed(up); }),
      self_(std::make_shared<RedisRoomStore*>(this)) {
    subscriptions_.setAnswered([this](const std::string& channel) { release(channel.substr(channelOf("").size())); });
    commands_.connect();
    subscriptions_.connect();
}

RedisRoomStore::~RedisRoomStore() = default;

bool RedisRoomStore::available() const { return commands_.up() && subscriptions_.up(); }

void RedisRoomStore::changed(bool up) {
    // The writes held back go with the fan-out: the room sockets are closed and their clients come back.
    if (!up) held_.clear();
    if (!up && lost_) lost_();
}

void RedisRoomStore::inOrder(const std::string& room, std::function<void()> write) {
    if (const auto held = held_.find(room); held != held_.end()) {
        held->second.push_back(std::move(write));
    } else if (subscriptions_.awaiting(channelOf(room))) {
        held_[room].push_back(std::move(write));
    } else {
        write();
    }
}

void RedisRoomStore::release(const std::string& room) {
    const auto held = held_.find(room);
    if (held == held_.end()) return;
    auto writes = std::move(held->second);
    held_.erase(held);
    for (auto& write : writes) write();
}

void RedisRoomStore::watch(const std::string& room) {
    subscriptions_.subscribe(channelOf(room), [weak = std::weak_ptr<RedisRoomStore*>(self_), room](std::string_view text) {
        if (auto self = weak.lock(); self && (*self)->delivery_) (*self)->delivery_(room, std::string(text));
    });
}

void RedisRoomStore::unwatch(const std::string& room) {
    // Other processes may still have members there.
    release(room);
    subscriptions_.unsubscribe(channelOf(room));
}

void RedisRoomStore::publish(const std::string& room, const std::string& stamped) {
    inOrder(room, [this, room, stamped] { commands_.command({"PUBLISH", channelOf(room), stamped}, nullptr); });
}

void RedisRoomStore::keep(const std::string& room, const std::string& key, const std::string& stamped, double seconds,
                          std::function<void(Kept)> done) {
    if (!available()) return done(Kept::unavailable);
    // Keeping publishes too, so it waits its turn behind the room's held texts.
    inOrder(room, [this, room, key, stamped, seconds, done = std::move(done)] {
        commands_.command({"EVAL", keepScript, "6", orderOf(room), recordsOf(room) + key, oldOrderOf(room), keptBytes,
                           keptSizes, keptExpiry, key, stamped, milliseconds(seconds), std::to_string(limits_.keptPerRoom),
                           std::to_string(limits_.keptBytesPerRoom), recordsOf(room), milliseconds(limits_.longestKeep),
                           channelOf(room), std::to_string(limits_.keptBytesTotal),
                           std::to_string(limits_.keptBytesShare), oldRecordsOf(room)},
                          [done](redisReply* reply) {
                              if (isError(reply) || reply->type != REDIS_REPLY_INTEGER) return done(Kept::unavailable);
                              done(reply->integer == 1 ? Kept::kept : reply->integer == 2 ? Kept::crowded : Kept::full);
                          });
    });
}

void RedisRoomStore::drop(const std::string& room, const std::string& key) {
    inOrder(room, [this, room, key] {
        commands_.command({"EVAL", dropScript, "6", orderOf(room), recordsOf(room) + key, oldOrderOf(room), keptBytes,
                           keptSizes, keptExpiry, key, "", "", "", "", recordsOf(room), milliseconds(limits_.longestKeep),
                           "", "", "", oldRecordsOf(room)},
                          nullptr);
    });
}

void RedisRoomStore::replay(const std::string& room, std::function<void(std::optional<std::vector<std::string>>)> done) {
    if (!available()) return done(std::nullopt);
    commands_.command({"EVAL", replayScript, "6", orderOf(room), recordsOf(room), oldOrderOf(room), keptBytes, keptSizes,
                       keptExpiry, "", "", "", "", "", recordsOf(room), milliseconds(limits_.longestKeep), "", "", "",
                       oldRecordsOf(room)},
                      [done = std::move(done)](redisReply* reply) {
        if (isError(reply) || reply->type != REDIS_REPLY_ARRAY) return done(std::nullopt);
        std::vector<std::string> texts;
        for (std::size_t i = 0; i < reply->elements; ++i) {
            const redisReply* text = reply->element[i];
            if (text->type == REDIS_REPLY_STRING) texts.emplace_back(text->str, text->len);
        }
        done(std::move(texts));
    });
}

void RedisRoomStore::registerCode(const std::string& code, PairCode entry, double seconds,
                                  std::function<void(Registered)> done) {
    if (!available()) return done(Registered::unavailable);
    const std::string value = nlohmann::json{{"secret", entry.secret}, {"room", entry.room}}.dump();
    commands_.command({"SET", prefix + "code:" + code, value, "NX", "PX", milliseconds(seconds)},
                      [done = std::move(done)](redisReply* reply) {
                          if (isError(reply)) return done(Registered::unavailable);
                          done(reply->type == REDIS_REPLY_STATUS ? Registered::registered : Registered::taken);
                      });
}

void RedisRoomStore::claimCode(const std::string& code, std::function<void(Claim)> done) {
    if (!available()) return done(Claim{Claim::Outcome::unavailable, {}});
    commands_.command({"GETDEL", prefix + "code:" + code}, [done = std::move(done)](redisReply* reply) {
        if (isError(reply)) return done(Claim{Claim::Outcome::unavailable, {}});
        if (reply->type != REDIS_REPLY_STRING) return done(Claim{Claim::Outcome::unknown, {}});
        const auto json = nlohmann::json::parse(std::string_view(reply->str, reply->len), nullptr, false);
        if (!json.is_object() || !json.value("secret", nlohmann::json()).is_string() ||
            !json.value("room", nlohmann::json()).is_string()) {
            return done(Claim{Claim::Outcome::unknown, {}});
        }
        done(Claim{Claim::Outcome::claimed, {json["secret"].get<std::string>(), json["room"].get<std::string>()}});
    });
}

void RedisRoomStore::count(const std::string& name, double window, int add,
                           std::function<void(std::optional<long long>)> done) {
    if (!available()) return done(std::nullopt);
    const auto index = static_cast<long long>(std::floor(clock_.now() / window));
    commands_.command({"EVAL", countScript, "1", prefix + "count:" + name + ":" + std::to_string(index),
                       std::to_string(add), milliseconds(window)},
                      [done = std::move(done)](redisReply* reply) {
                          if (isError(reply) || reply->type != REDIS_REPLY_INTEGER) return done(std::nullopt);
                          done(reply->integer);
                      });
}

} // namespace fernlow::relay
