#pragma once

#include "Platform/Error.h"

#include <optional>
#include <string>
#include <system_error>

namespace fernlow::circle {

// The pasture's own errors. They travel as platform::Error values whose code is in circleErrorCategory(); the text
// of every case but `failed` is chosen when it is asked for, so that it follows the interface language of that
// moment.
class CircleError {
public:
    enum class Kind { failed, noICloudInThisBuild, noAccount, notAShareLink, pastureGone };

    // A failure described by a text already chosen in one language.
    static CircleError failed(std::string text);
    static CircleError noICloudInThisBuild() { return CircleError(Kind::noICloudInThisBuild); }
    static CircleError noAccount() { return CircleError(Kind::noAccount); }
    static CircleError notAShareLink() { return CircleError(Kind::notAShareLink); }
    static CircleError pastureGone() { return CircleError(Kind::pastureGone); }

    Kind kind() const { return kind_; }
    std::string errorDescription() const;

    // As an error value, and back; from() gives none for errors of other kinds.
    platform::Error error() const;
    operator platform::Error() const { return error(); }
    static std::optional<CircleError> from(const platform::Error& error);

    friend bool operator==(const CircleError&, const CircleError&) = default;

private:
    explicit CircleError(Kind kind, std::string text = {}) : kind_(kind), text_(std::move(text)) {}

    Kind kind_;
    std::string text_;
};

const std::error_category& circleErrorCategory();

} // namespace fernlow::circle
