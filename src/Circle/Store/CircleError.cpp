/*
 * Carries pasture errors through the general error value and back. The code holds the kind and the
 * message holds the text; on return, the category tells whether the error belongs here before the
 * code is read as a kind.
 */
#include "Circle/Store/CircleError.h"

#include "SceneBase/Text.h"

namespace fernlow::circle {

namespace {

// Codes start at 1: a zero error_code means "no error".
int codeOf(CircleError::Kind kind) { return static_cast<int>(kind) + 1; }

std::string describeKind(CircleError::Kind kind) {
    switch (kind) {
    case CircleError::Kind::failed: return scene::L("共享牧场出错了", "The shared pasture failed");
    case CircleError::Kind::noICloudInThisBuild: return scene::L("这个版本没有开 iCloud", "This build has no iCloud");
    case CircleError::Kind::noAccount:
        return scene::L("请先在系统设置里登录 iCloud", "Sign in to iCloud in System Settings first");
    case CircleError::Kind::notAShareLink:
        return scene::L("剪贴板里不是 Fernlow 的邀请链接", "The clipboard holds no Fernlow invitation");
    case CircleError::Kind::pastureGone: return scene::L("这片共享牧场已经解散了", "This shared pasture is gone");
    }
    return {};
}

class CircleErrorCategory : public std::error_category {
public:
    const char* name() const noexcept override { return "circle"; }
    std::string message(int value) const override {
        // Codes run from 1 to 5 with pastureGone as the upper end, here and in from(), so a kind
        // added after it must move both checks.
        if (value < 1 || value > codeOf(CircleError::Kind::pastureGone)) return "unknown pasture error";
        return describeKind(static_cast<CircleError::Kind>(value - 1));
    }
};

} // namespace

CircleError CircleError::failed(std::string text) { return CircleError(Kind::failed, std::move(text)); }

std::string CircleError::errorDescription() const { return kind_ == Kind::failed ? text_ : describeKind(kind_); }

platform::Error CircleError::error() const {
    // The text is fixed in the message at this moment, while the code keeps the kind for from().
    return platform::Error(errorDescription(), std::error_code(codeOf(kind_), circleErrorCategory()));
}

std::optional<CircleError> CircleError::from(const platform::Error& error) {
    if (error.code.category() != circleErrorCategory()) return std::nullopt;
    const int value = error.code.value();
    if (value < 1 || value > codeOf(Kind::pastureGone)) return std::nullopt;
    const auto kind = static_cast<Kind>(value - 1);
    // Code 4 becomes value 3, notAShareLink, whose message is dropped so that its text can be
    // chosen afresh; failed has no other source for its text.
    return kind == Kind::failed ? failed(error.message) : CircleError(kind);
}

const std::error_category& circleErrorCategory() {
    // Categories compare by address, so error() and from() must share this one object.
    static const CircleErrorCategory category;
    return category;
}

} // namespace fernlow::circle
