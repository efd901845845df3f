#pragma once

#include "SceneBase/AppLanguage.h"

#include <span>
#include <string>
#include <string_view>
#include <type_traits>

namespace fernlow::scene {

std::string chooseText(std::string_view chinese, std::string_view english, std::span<const std::string> arguments);

// Every user-facing text passes through here as a Chinese and English pair, Chinese first, followed by the texts
// for its placeholders "{0}", "{1}", ... Without arguments the chosen text comes back untouched.
template <typename... Arguments>
    requires(std::is_convertible_v<const Arguments&, std::string_view> && ...)
std::string L(std::string_view chinese, std::string_view english, const Arguments&... arguments) {
    if constexpr (sizeof...(Arguments) == 0) {
        return chooseText(chinese, english, {});
    } else {
        const std::string texts[] = {std::string(std::string_view(arguments))...};
        return chooseText(chinese, english, texts);
    }
}

} // namespace fernlow::scene
