#pragma once

#include <csignal>
#include <functional>
#include <memory>

class QSocketNotifier;

namespace fernlow::app {

// Turns SIGTERM, SIGINT and SIGHUP (the session ending, a terminal's Ctrl-C, a service manager stopping the
// program) into a call on the main thread, so that a signal quits the program the same way its Quit item does:
// the pasture says goodbye, the meadow stops and the desktop is put back. The handler only writes a byte to a pipe
// that the event loop watches. One at a time per process; needs the QCoreApplication.
class QuitSignals {
public:
    explicit QuitSignals(std::function<void(int signal)> onSignal);
    ~QuitSignals();
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

    static constexpr int handled[] = {SIGTERM, SIGINT, SIGHUP};

private:
    void drain();

    std::function<void(int)> onSignal_;
    int pipe_[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> notifier_;
    struct sigaction previous_[3] = {};
};

} // namespace fernlow::app
