#pragma once

#include "Platform/StoreNotice.h"

#include <string>

namespace fernlow::app {

// What the user reads when one of their stored files went wrong: a title and a text, in the user's language.
struct StoreNoticeText {
    std::string title;
    std::string text;

    static StoreNoticeText of(const platform::StoreNotice& notice);
};

} // namespace fernlow::app
