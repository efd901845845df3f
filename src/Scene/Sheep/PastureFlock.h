#pragma once

#include "SceneBase/SheepLook.h"
#include "Scene/Sheep/Sheep.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace fernlow::scene {

// The pasture's flock: its sheep in the order they are stepped and drawn, the user's own sheep among them, the sheep
// in the user's hand, the look the user's sheep wears and how many sheep the meadow keeps. It counts the ids its
// scene hands out; the clouds take theirs from the same count, so every id of a scene is new.
class PastureFlock {
public:
    using Herd = std::vector<std::shared_ptr<Sheep>>;

    Herd& sheep() { return sheep_; }
    const Herd& sheep() const { return sheep_; }

    // A new sheep with the next id; it joins the meadow only when added.
    template <typename... Args> std::shared_ptr<Sheep> make(Args&&... args) {
        nextID_ += 1;
        return std::make_shared<Sheep>(nextID_, std::forward<Args>(args)...);
    }
    void add(std::shared_ptr<Sheep> sheep) { sheep_.push_back(std::move(sheep)); }
    // Takes the sheep out of the meadow, and out of the user's hand and the companion's place when it was there.
    void remove(std::shared_ptr<Sheep> sheep);
    // Lets go every reference to a sheep that left the meadow.
    void forget(std::shared_ptr<Sheep> gone);
    // Takes every sheep the test picks out of the meadow; the companion and the held sheep go when taken.
    template <typename Test> void removeIf(Test test) {
        std::erase_if(sheep_, test);
        forgetMissing();
    }
    // Empties the meadow at once; the companion and the held sheep go with it.
    void clear();
    bool contains(const std::shared_ptr<Sheep>& sheep) const;

    // The last id handed out; the next sheep or cloud takes the one after.
    int nextID() const { return nextID_; }
    // The count itself, for the sky's draws.
    int& ids() { return nextID_; }

    // The user's own sheep outside a shared room, or none.
    const std::shared_ptr<Sheep>& companion() const { return companion_; }
    void setCompanion(std::shared_ptr<Sheep> sheep) { companion_ = std::move(sheep); }
    bool isCompanion(const Sheep& sheep) const { return companion_.get() == &sheep; }

    // The sheep the user presses or drags, or none.
    const std::shared_ptr<Sheep>& heldSheep() const { return heldSheep_; }
    void setHeldSheep(std::shared_ptr<Sheep> sheep) { heldSheep_ = std::move(sheep); }

    // The outfit the user chose for their own sheep, kept while the sheep is not shown too.
    const std::optional<SheepLook>& localLook() const { return localLook_; }
    void setLocalLook(std::optional<SheepLook> look) { localLook_ = std::move(look); }

    // At most this many sheep stand in the meadow; the oldest ordinary one goes back to the sky.
    int maxSheep() const { return maxSheep_; }
    void setMaxSheep(int count) { maxSheep_ = count; }

private:
    void forgetMissing();

    Herd sheep_;
    std::shared_ptr<Sheep> companion_;
    std::shared_ptr<Sheep> heldSheep_;
    std::optional<SheepLook> localLook_;
    int nextID_ = 1;
    int maxSheep_ = 36;
};

} // namespace fernlow::scene
