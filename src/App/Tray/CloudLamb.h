#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace fernlow::app {

// The expressions of the lamb in the cloud that stands for the program in the panel's tray, in their order (the
// order of the preview menu too).
enum class CloudLamb { idle, visit, happy, wink, sleep, reconnecting };

constexpr std::array<CloudLamb, 6> allCloudLambs = {CloudLamb::idle,  CloudLamb::visit, CloudLamb::happy,
                                                     CloudLamb::wink,  CloudLamb::sleep, CloudLamb::reconnecting};

// "Idle", "Visit", "Happy", "Wink", "Sleep", "Reconnecting".
std::string_view rawValue(CloudLamb lamb);
std::optional<CloudLamb> cloudLambNamed(std::string_view raw);
// The label of the preview menu, in the interface language.
std::string label(CloudLamb lamb);

// The expression that tells the program's state: reconnecting wins over a waiting visit, which wins over pausing.
CloudLamb cloudLambStatus(bool reconnecting, bool visit, bool paused);

} // namespace fernlow::app
