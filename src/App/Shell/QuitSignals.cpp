/*
 * Carries a signal from its handler to the main thread: onQuitSignal() writes the signal number as
 * one byte, the notifier wakes on the pipe's read end, and drain() passes the bytes to the
 * callback. The handler has no object to work on, so it finds the pipe through writeEnd, where -1
 * means there is none.
 */
#include "App/Shell/QuitSignals.h"

#include "Platform/Fatal.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace fernlow::app {

namespace {

std::atomic<int> writeEnd{-1};

extern "C" void onQuitSignal(int number) {
    // The interrupted code may be about to read errno, which write() can change.
    int saved = errno;
    int fd = writeEnd.load();
    if (fd >= 0) {
        unsigned char byte = static_cast<unsigned char>(number);
        // A full pipe already holds a wake-up; losing this byte loses nothing.
        [[maybe_unused]] ssize_t ignored = ::write(fd, &byte, 1);
    }
    errno = saved;
}

} // namespace

QuitSignals::QuitSignals(std::function<void(int)> onSignal) : onSignal_(std::move(onSignal)) {
    if (writeEnd.load() >= 0) platform::fatal("only one QuitSignals may exist at a time");
    if (::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) platform::fatal("cannot make the pipe that signals are read from");
    // Set before the handlers go in, so that the first signal already finds the pipe.
    writeEnd.store(pipe_[1]);
    notifier_ = std::make_unique<QSocketNotifier>(pipe_[0], QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { drain(); });
    for (std::size_t i = 0; i < std::size(handled); ++i) {
        struct sigaction action {};
        action.sa_handler = onQuitSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(handled[i], &action, &previous_[i]);
    }
}

QuitSignals::~QuitSignals() {
    // Handlers are taken out before the pipe closes; otherwise a later signal could write to a
    // closed or reused descriptor.
    for (std::size_t i = 0; i < std::size(handled); ++i) ::sigaction(handled[i], &previous_[i], nullptr);
    writeEnd.store(-1);
    notifier_.reset();
    ::close(pipe_[0]);
    ::close(pipe_[1]);
}

void QuitSignals::drain() {
    unsigned char bytes[64];
    while (true) {
        ssize_t n = ::read(pipe_[0], bytes, sizeof bytes);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        for (ssize_t i = 0; i < n; ++i) {
            if (onSignal_) onSignal_(bytes[i]);
        }
    }
}

} // namespace fernlow::app
