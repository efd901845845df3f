/*
 * Converts a login between JSON and its struct, with e-mail and id required and the token
 * optional. Neither direction checks the token's length; hasFullToken() answers that.
 */
#include "App/Account/AccountLogin.h"

#include "App/Account/AccountReplyJson.h"

namespace fernlow::app {

platform::Result<Login> Login::decode(std::string_view body) {
    auto object = AccountReplyJson::object(body);
    if (!object) return object.error();
    auto email = AccountReplyJson::text(object.value(), "email");
    if (!email) return email.error();
    auto id = AccountReplyJson::text(object.value(), "id");
    if (!id) return id.error();
    auto token = AccountReplyJson::optionalText(object.value(), "token");
    if (!token) return token.error();
    return Login{std::move(email.value()), std::move(id.value()), std::move(token.value())};
}

std::string Login::encode() const {
    nlohmann::json json{{"email", email}, {"id", id}};
    // Leaving the key out fits decode(), which reads a missing token back as empty.
    if (token) json["token"] = *token;
    return json.dump();
}

} // namespace fernlow::app
