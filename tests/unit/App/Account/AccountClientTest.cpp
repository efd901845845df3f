/*
 * Drives the fixture's Commerce through post() against a scripted HTTP client and checks both
 * sides: the request that went out, read back from the client's record by index, and the result
 * handed to the callback. A reply is queued before the post that takes it, since post() runs the
 * loop and expects its answer by the time it returns.
 */
#include "unit/App/Account/AccountFixture.h"

#include "Circle/Relay/Pairing.h"

namespace fernlow::app {
namespace {

using testing::AccountFixture;
using testing::base;
using testing::token64;

class AccountClientTest : public AccountFixture {
protected:
    platform::Result<std::string> post(std::string_view endpoint, AccountClient::Body body,
                                       std::optional<std::string> token = std::nullopt) {
        // The callback writes here by reference, so the answer has to arrive in runPending(),
        // while this local is still alive.
        std::optional<platform::Result<std::string>> result;
        commerce->post(endpoint, body, token, [&](platform::Result<std::string> r) { result.emplace(std::move(r)); });
        loop.runPending();
        EXPECT_TRUE(result) << "every post answers";
        // With no answer the EXPECT above has already failed; the error keeps the caller from
        // reading an empty optional.
        return result ? std::move(*result) : platform::Result<std::string>(platform::Error("no answer"));
    }
};

TEST_F(AccountClientTest, SendsAPostOfJsonTextsWithItsHeadersInOrder) {
    make();
    http.enqueue(200, "{\"ok\":1}");
    auto reply = post("code", {{"email", "a@b.c"}});
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply.value(), "{\"ok\":1}");
    ASSERT_EQ(sent(), 1u);
    const platform::HttpRequest& request = http.requests()[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.url, base + "/auth/code/");
    EXPECT_DOUBLE_EQ(request.timeout, 12);
    const std::vector<platform::HttpHeader> headers{
        {"Origin", base}, {"X-Fernlow-Desktop", "1"}, {"Content-Type", "application/json"}};
    EXPECT_EQ(request.headers, headers) << "no Authorization without a login or a token";
    EXPECT_EQ(body(0), nlohmann::json({{"email", "a@b.c"}}));

    http.enqueue(200, "{}");
    ASSERT_TRUE(post("logout", {}));
    EXPECT_EQ(http.requests()[1].body, "{}") << "an empty body is an empty object";
}

TEST_F(AccountClientTest, RefusesNamesOutsideTheListWithoutSending) {
    make();
    // code/../admin begins with an allowed name, so matching on a prefix would let it through; ME
    // differs from the allowed me only in case.
    for (const char* name : {"signup", "", "code/../admin", "ME"}) {
        auto reply = post(name, {});
        ASSERT_FALSE(reply) << name;
        // No reply is queued, so this 403 is made by the client itself.
        EXPECT_EQ(circle::Pairing::Failure::from(reply.error()), circle::Pairing::Failure{403}) << name;
    }
    EXPECT_EQ(sent(), 0u);
    http.enqueue(200, "{}");
    EXPECT_TRUE(post("me", {})) << "the unused endpoint is still allowed";
}

TEST_F(AccountClientTest, EveryStatusButTwoHundredFailsWithThatStatus) {
    make();
    // 201 and 204 are in the list because success means exactly 200, not the whole 2xx range.
    for (int status : {201, 204, 301, 401, 404, 500}) {
        http.enqueue(status, "{\"token\":\"secret\"}");
        auto reply = post("code", {});
        ASSERT_FALSE(reply) << status;
        EXPECT_EQ(circle::Pairing::Failure::from(reply.error())->status, status);
    }
    http.enqueue(platform::httpError(platform::HttpFailure::timedOut));
    auto lost = post("code", {});
    ASSERT_FALSE(lost);
    EXPECT_EQ(lost.error().code, platform::make_error_code(platform::HttpFailure::timedOut))
        << "transport failures pass through unchanged";
}

TEST_F(AccountClientTest, TheBearerIsTheGivenTokenElseTheLogins) {
    Commerce& session = signedIn();
    ASSERT_TRUE(session.login());
    // signedIn() has already sent requests, so the indices below count from here.
    const std::size_t before = sent();
    http.enqueue(200, "{}");
    ASSERT_TRUE(post("me", {}));
    EXPECT_EQ(http.requests()[before].header("Authorization"), "Bearer " + token64);
    http.enqueue(200, "{}");
    ASSERT_TRUE(post("me", {}, std::string(64, 'x')));
    EXPECT_EQ(http.requests()[before + 1].header("Authorization"), "Bearer " + std::string(64, 'x'));
}

} // namespace
} // namespace fernlow::app
