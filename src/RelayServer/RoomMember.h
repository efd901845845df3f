#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace fernlow::relay {

// One socket in a room, as the room hub sees it. Both calls come on the server's thread and return at once; the
// socket writes in the background, in order.
class RoomMember {
public:
    virtual ~RoomMember() = default;
    virtual void deliver(const std::string& text) = 0;
    // One text of a fan-out, the same buffer for every member of the room.
    virtual void deliverShared(const std::shared_ptr<const std::string>& text) { deliver(*text); }
    // Closes the socket with a close code and reason; nothing more is delivered after it.
    virtual void close(int code, std::string_view reason) = 0;
};

} // namespace fernlow::relay
