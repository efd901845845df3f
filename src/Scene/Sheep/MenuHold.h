#pragma once

#include <memory>

namespace fernlow::scene {

class Sheep;

// The sheep menu of a scene: the sheep its ring is open on, whether a long press on the user's own sheep opens it
// (the host says), and how long the press on a sheep has been held.
class MenuHold {
public:
    // A press held this long, in seconds, opens the menu.
    static constexpr float opensAfter = 0.42f;

    const std::shared_ptr<Sheep>& sheep() const { return sheep_; }
    bool isOpen() const { return sheep_ != nullptr; }
    bool isOn(const Sheep& sheep) const { return sheep_.get() == &sheep; }
    void open(std::shared_ptr<Sheep> sheep) { sheep_ = std::move(sheep); }
    void close() { sheep_.reset(); }

    bool opensOnHold() const { return opensOnHold_; }
    void setOpensOnHold(bool opens) { opensOnHold_ = opens; }

    float heldFor() const { return heldFor_; }
    void restartHold() { heldFor_ = 0; }
    // Counts dt more of the press on `held`, and opens the menu on it once the press is long enough; true then.
    bool hold(const std::shared_ptr<Sheep>& held, float dt) {
        heldFor_ += dt;
        if (heldFor_ < opensAfter) return false;
        sheep_ = held;
        return true;
    }

private:
    std::shared_ptr<Sheep> sheep_;
    bool opensOnHold_ = false;
    float heldFor_ = 0;
};

} // namespace fernlow::scene
