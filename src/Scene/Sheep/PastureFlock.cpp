#include "Scene/Sheep/PastureFlock.h"

#include <algorithm>

namespace fernlow::scene {

// Both take the sheep by value: the caller may pass the companion or the held sheep itself, which they let go.
void PastureFlock::remove(std::shared_ptr<Sheep> sheep) {
    forget(sheep);
    std::erase(sheep_, sheep);
}

void PastureFlock::forget(std::shared_ptr<Sheep> gone) {
    if (companion_ == gone) companion_.reset();
    if (heldSheep_ == gone) heldSheep_.reset();
}

void PastureFlock::forgetMissing() {
    if (companion_ && !contains(companion_)) companion_.reset();
    if (heldSheep_ && !contains(heldSheep_)) heldSheep_.reset();
}

bool PastureFlock::contains(const std::shared_ptr<Sheep>& sheep) const {
    return std::find(sheep_.begin(), sheep_.end(), sheep) != sheep_.end();
}

void PastureFlock::clear() {
    sheep_.clear();
    companion_.reset();
    heldSheep_.reset();
}

} // namespace fernlow::scene
