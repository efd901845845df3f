/*
 * Picks the Chinese or English text by the app's language tag and fills in placeholders only when
 * there are arguments.
 */
#include "SceneBase/Text.h"

namespace fernlow::scene {

std::string chooseText(std::string_view chinese, std::string_view english, std::span<const std::string> arguments) {
    const std::string_view chosen = AppLanguage::choose(AppLanguage::tag(), AppLanguage::resource(), chinese, english);
    if (arguments.empty()) return std::string(chosen);
    return AppLanguage::render(chosen, arguments);
}

} // namespace fernlow::scene
