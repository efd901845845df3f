#pragma once

#include "Records/CircleSnapshot.h"
#include "Records/PlayEvent.h"

#include <memory>
#include <optional>
#include <string>

namespace fernlow::scene {

// A scene that live play reaches through the play bus: the pasture scene. The bus holds it through its ticket,
// weakly, so that a released scene drops out by itself; hosts own their scenes through a unique_ptr.
class PlayListener {
public:
    PlayListener() = default;
    PlayListener(const PlayListener&) = delete;
    PlayListener& operator=(const PlayListener&) = delete;
    virtual ~PlayListener() = default;

    // The member whose machine this scene runs on, when its snapshot names one.
    virtual const std::optional<std::string>& playingMember() const = 0;
    // Whether the member has a sheep here that is not popping.
    virtual bool hasPlayer(const std::string& member) const = 0;
    // A cheek nuzzle from the first member's sheep to the second's, when both are in the meadow.
    virtual void playTouch(const std::string& from, const std::string& to, bool replay) = 0;
    // Ends every play state that involves a member who left.
    virtual void detachPlayer(const std::string& member) = 0;
    // Applies one live play event; events for members without a sheep here are dropped.
    virtual void react(const circle::PlayEvent& event) = 0;
    virtual void applyCircle(const circle::CircleSnapshot& snapshot) = 0;

    const std::shared_ptr<PlayListener* const> playBusTicket = std::make_shared<PlayListener* const>(this);
};

} // namespace fernlow::scene
