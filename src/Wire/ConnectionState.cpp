#include "Wire/ConnectionState.h"

#include "Platform/EnumList.h"
#include "SceneBase/Text.h"

#include <array>

namespace fernlow::circle {

namespace {

struct StateText {
    std::string_view name;
    std::string_view chinese;
    std::string_view english;
};

constexpr std::array<StateText, 12> states{{
    {"connected", "已连接", "Connected"},
    {"connecting", "正在连接", "Connecting"},
    {"reconnecting", "正在重连", "Reconnecting"},
    {"waiting", "等待伙伴上线", "Waiting for partner"},
    {"offline", "本机离线", "Offline"},
    {"unavailable", "服务器暂时不可用", "Server unavailable"},
    {"pairing", "需要配对", "Pairing required"},
    {"auth", "身份验证失败", "Authentication failed"},
    {"sync", "同步失败", "Sync failed"},
    {"update", "需要更新", "Update required"},
    {"paused", "已暂停", "Paused"},
    // Not a word for "unknown": the state means the link cannot yet tell.
    {"unknown", "暂时无法确认", "Unconfirmed"},
}};

// One row per state, in raw order: a new state fails to build here until it has its name and title.
static_assert(states.size() == platform::enumCount<ConnectionState>([](ConnectionState state) {
    switch (state) {
    case ConnectionState::connected:
    case ConnectionState::connecting:
    case ConnectionState::reconnecting:
    case ConnectionState::waiting:
    case ConnectionState::offline:
    case ConnectionState::unavailable:
    case ConnectionState::pairing:
    case ConnectionState::auth:
    case ConnectionState::sync:
    case ConnectionState::update:
    case ConnectionState::paused:
    case ConnectionState::unknown: return true;
    }
    return false;
}));

} // namespace

std::string title(ConnectionState state) {
    const auto& text = states[static_cast<std::size_t>(state)];
    return scene::L(text.chinese, text.english);
}

std::string_view name(ConnectionState state) { return states[static_cast<std::size_t>(state)].name; }

} // namespace fernlow::circle
