/*
 * Reads one optional text from the reply: an absent or null "localCode" still succeeds, while any
 * other non-text value fails the decoding.
 */
#include "App/Account/AccountChallenge.h"

#include "App/Account/AccountReplyJson.h"

namespace fernlow::app {

platform::Result<Challenge> Challenge::decode(std::string_view body) {
    auto object = AccountReplyJson::object(body);
    if (!object) return object.error();
    auto code = AccountReplyJson::optionalText(object.value(), "localCode");
    if (!code) return code.error();
    return Challenge{std::move(code.value())};
}

} // namespace fernlow::app
