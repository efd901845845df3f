#pragma once

#include "Platform/UrlHandoff.h"

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class QObject;
class QWindow;
class QSocketNotifier;
class QTimer;

namespace fernlow::platform {

// The single instance over a local socket in a folder only this user can enter: the running instance holds an
// advisory lock on "<name>.lock" and listens on "<name>.socket"; a later start that cannot take the lock connects,
// sends its arguments and waits for the answer. The lock, not the socket file, decides who runs, so a socket left
// behind by a crash is simply replaced, and two starts at the same moment cannot both become the running one.
//
// claim() needs nothing of Qt and may run before the application object exists, so that a later start ends before
// it connects to the display; serving (setOnArguments) needs the QCoreApplication and its event loop.
class QtUrlHandoff final : public UrlHandoff {
public:
    // How long a later start keeps trying to reach a running instance that may still be starting, and then waits
    // for its answer: a launch on a software renderer compiles its first shaders before it serves.
    static constexpr double defaultAnswerTimeout = 30;
    // A connection that has not sent a whole message by then is dropped.
    static constexpr double readTimeout = 5;

    // The socket and lock in folder, named after the bundle identifier and the user's id.
    explicit QtUrlHandoff(std::filesystem::path folder, double answerTimeout = defaultAnswerTimeout);
    ~QtUrlHandoff() override;
    QtUrlHandoff(const QtUrlHandoff&) = delete;
    QtUrlHandoff& operator=(const QtUrlHandoff&) = delete;

    // $XDG_RUNTIME_DIR when it is set (the session's private folder), else a folder of our own under the temporary
    // folder, made with mode 0700 and refused unless it is a real folder owned by this user and closed to others.
    static Result<std::filesystem::path> defaultFolder();

    // The window activation token the launcher gave this start: $XDG_ACTIVATION_TOKEN (xdg-activation), else
    // $DESKTOP_STARTUP_ID (X11 startup notification); none when neither holds a token. A later start hands it to the
    // running instance, since only a token lets a window come forward over the one the user is in.
    static std::optional<std::string> activationToken();
    // Up to 512 printable ASCII characters without spaces, as launchers make them.
    static bool isActivationToken(std::string_view text);
    // Brings a shown window forward with a later start's token: on X11 by setting the window's _NET_STARTUP_ID,
    // which the window manager takes as a request to activate it at the launch's time; on Wayland through Qt's
    // xdg-activation, which reads the token from the environment at the activation request.
    static void activate(QWindow* window, const std::string& token);

    Result<Claim> claim(const Arguments& arguments) override;
    void setOnArguments(std::function<void(Arguments)> onArguments) override;

    const std::filesystem::path& socketPath() const { return socketPath_; }
    bool isRunningInstance() const { return listenFd_ >= 0; }

private:
    struct Connection;

    enum class Attempt { taken, refused, unreachable };

    Result<void> listen();
    Attempt handOver(const std::string& message, double deadline, std::string& problem);
    void serve();
    void acceptPending();
    void readFrom(int fd);
    void drop(int fd);

    std::filesystem::path folder_;
    std::filesystem::path socketPath_;
    std::filesystem::path lockPath_;
    double answerTimeout_;
    int lockFd_ = -1;
    int listenFd_ = -1;
    std::function<void(Arguments)> onArguments_;
    std::unique_ptr<QObject> context_;
    QSocketNotifier* listenNotifier_ = nullptr;
    std::map<int, std::unique_ptr<Connection>> connections_;
};

} // namespace fernlow::platform
