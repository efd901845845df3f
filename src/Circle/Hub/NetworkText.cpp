/*
 * Turns a transport error into a sentence in the interface's language. The error's category picks
 * one of two switches, which map HTTP and socket failures onto one shared set of kinds, so the
 * same trouble reads the same whichever transport met it.
 */
#include "Circle/Hub/NetworkText.h"

#include "Platform/HttpClient.h"
#include "Platform/NetError.h"
#include "SceneBase/Text.h"

namespace fernlow::circle {

namespace {

enum class Kind { timedOut, noHost, cannotConnect, lost, secure, badAnswer, failed };

std::string text(Kind kind) {
    // There is no default case, so a compiler that checks switches over enumerations can point out
    // a kind without a text. The return after the switch covers values outside the enumeration.
    switch (kind) {
    case Kind::timedOut: return scene::L("请求超时。", "The request timed out.");
    case Kind::noHost: return scene::L("未能找到使用指定主机名的服务器。", "A server with the specified hostname could not be found.");
    case Kind::cannotConnect: return scene::L("未能连接到服务器。", "Could not connect to the server.");
    case Kind::lost: return scene::L("网络连接已中断。", "The network connection was lost.");
    case Kind::secure:
        return scene::L("发生了 SSL 错误，无法建立与该服务器的安全连接。",
                        "An SSL error has occurred and a secure connection to the server cannot be made.");
    case Kind::badAnswer: return scene::L("服务器的响应无法读取。", "The server's response could not be read.");
    case Kind::failed: return scene::L("网络请求未能完成。", "The network request could not be completed.");
    }
    return scene::L("网络请求未能完成。", "The network request could not be completed.");
}

} // namespace

std::optional<std::string> NetworkText::of(const platform::Error& error) {
    // A code's number has meaning only within its category, so the category is compared before the
    // cast to its enumeration.
    if (error.code.category() == platform::httpCategory()) {
        switch (static_cast<platform::HttpFailure>(error.code.value())) {
        case platform::HttpFailure::timedOut: return text(Kind::timedOut);
        case platform::HttpFailure::cannotFindHost: return text(Kind::noHost);
        case platform::HttpFailure::cannotConnect: return text(Kind::cannotConnect);
        case platform::HttpFailure::connectionLost: return text(Kind::lost);
        case platform::HttpFailure::secureConnectionFailed: return text(Kind::secure);
        case platform::HttpFailure::responseTooLarge:
        case platform::HttpFailure::badResponse: return text(Kind::badAnswer);
        case platform::HttpFailure::badRequest: return text(Kind::failed);
        }
        // Reached by a code that matches no enumerator: it is still a network failure, so it gets
        // the general text and not none.
        return text(Kind::failed);
    }
    if (error.code.category() == platform::netErrorCategory()) {
        switch (static_cast<platform::NetError>(error.code.value())) {
        case platform::NetError::timedOut: return text(Kind::timedOut);
        // A failed name lookup and an unknown host share one text, as both mean the name led to no
        // server.
        case platform::NetError::cannotFindHost:
        case platform::NetError::dnsLookupFailed: return text(Kind::noHost);
        case platform::NetError::cannotConnectToHost: return text(Kind::cannotConnect);
        case platform::NetError::closed: return text(Kind::lost);
        case platform::NetError::secureConnectionFailed: return text(Kind::secure);
        case platform::NetError::messageTooLarge:
        case platform::NetError::refused: return text(Kind::badAnswer);
        case platform::NetError::badAddress:
        case platform::NetError::cancelled:
        case platform::NetError::other: return text(Kind::failed);
        }
        return text(Kind::failed);
    }
    // Errors of other categories give none, leaving the wording to the caller.
    return std::nullopt;
}

} // namespace fernlow::circle
