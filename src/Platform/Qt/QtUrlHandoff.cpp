/*
 * Lets one process per user and folder be the running instance and has later starts pass it their
 * arguments. An exclusive lock on a file decides who that is; a Unix socket beside it carries the
 * arguments. claim() either takes the lock and listens, or sends the encoded arguments and waits
 * for the accepted answer. Connections queue in the kernel until setOnArguments() starts serving
 * on the Qt event loop; there acceptPending() takes them, readFrom() collects and answers each
 * message, and a queued call delivers it. The lock and the socket are held until the object ends.
 */
#include "Platform/Qt/QtUrlHandoff.h"

#include "Platform/Fatal.h"
#include "Platform/Log.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMetaObject>
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <QWindow>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace fernlow::platform {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view category = "handoff";

// Steady time, so that setting the system clock neither shortens nor stretches a deadline.
double now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Marks the claim() errors in which another process holds the lock, apart from failures of the
// lock file or the socket itself.
std::error_code instanceBusy() { return std::make_error_code(std::errc::device_or_resource_busy); }

// The user id keeps the names of different users apart where they share a temporary folder.
std::string baseName() { return std::string(FERNLOW_BUNDLE_ID) + "-" + std::to_string(::geteuid()); }

// False when the path and its terminating null do not fit: with the 108 bytes Linux gives
// sun_path, 107 characters are the most. claim() checks this first, which is why handOver() and
// listen() ignore the result.
bool fillAddress(const fs::path& path, sockaddr_un& address) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    const std::string& text = path.native();
    if (text.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
    return true;
}

void setTimeouts(int fd, double seconds) {
    // A timeval of zero would mean waiting without limit, so a deadline already passed becomes one
    // millisecond. 2.5 seconds splits into 2 s and 500000 µs.
    seconds = std::max(seconds, 0.001);
    timeval value{};
    value.tv_sec = static_cast<time_t>(seconds);
    value.tv_usec = static_cast<suseconds_t>((seconds - static_cast<double>(value.tv_sec)) * 1e6);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &value, sizeof value);
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &value, sizeof value);
}

// Closes its descriptor on every early return; release() passes ownership on and leaves -1, which
// the destructor skips.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

} // namespace

// One accepted socket, kept in connections_ under its descriptor. It has no destructor that closes
// fd, so it must be ended through drop().
struct QtUrlHandoff::Connection {
    int fd = -1;
    QSocketNotifier* notifier = nullptr; // children of the context object
    QTimer* deadline = nullptr;
    // Grows over several notifications, since a stream may deliver a message in pieces.
    std::string received;
};

QtUrlHandoff::QtUrlHandoff(fs::path folder, double answerTimeout)
    : folder_(std::move(folder)), socketPath_(folder_ / (baseName() + ".socket")),
      lockPath_(folder_ / (baseName() + ".lock")), answerTimeout_(answerTimeout) {}

QtUrlHandoff::~QtUrlHandoff() {
    while (!connections_.empty()) drop(connections_.begin()->first);
    // Goes before the listening descriptor is closed, since its notifier still watches it. Queued
    // deliveries, which hold a pointer to this object, are discarded with it.
    context_.reset();
    // Still -1 in a process that handed over, which therefore leaves the running instance's socket
    // alone.
    if (listenFd_ >= 0) {
        ::close(listenFd_);
        // Removed while the lock is still held, so that it never takes away a successor's socket.
        ::unlink(socketPath_.c_str());
    }
    // Closing releases the lock; the lock file itself stays for the next start.
    if (lockFd_ >= 0) ::close(lockFd_);
}

Result<fs::path> QtUrlHandoff::defaultFolder() {
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
        fs::path folder(runtime);
        std::error_code error;
        if (folder.is_absolute() && fs::is_directory(folder, error)) return folder;
    }
    std::error_code error;
    fs::path folder = fs::temp_directory_path(error);
    if (error) folder = "/tmp";
    folder /= baseName();
    // An existing folder is no failure, as an earlier run may have made it; the checks below judge
    // it.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return Error::system("cannot make " + folder.string(), errno);
    struct stat status {};
    // lstat does not follow a symbolic link, so a link of this name fails the directory test. A
    // folder of mode 0755 fails as well: 0755 & 077 leaves 055.
    if (::lstat(folder.c_str(), &status) != 0) return Error::system("cannot inspect " + folder.string(), errno);
    // Anyone may make a folder of this name under /tmp first; only one that is really ours and closed to others
    // keeps the socket private.
    if (!S_ISDIR(status.st_mode) || status.st_uid != ::geteuid() || (status.st_mode & 077) != 0)
        return Error(folder.string() + " is not a private folder of this user");
    return folder;
}

// Accepts 1 to 512 printable ASCII characters without spaces. Bytes from 0x80 up are refused
// whether char is signed (negative, so below the space) or unsigned (above the tilde).
bool QtUrlHandoff::isActivationToken(std::string_view text) {
    if (text.empty() || text.size() > 512) return false;
    for (char c : text) {
        if (c <= ' ' || c > '~') return false;
    }
    return true;
}

// A first variable that is set but malformed does not end the search; the second is still tried.
std::optional<std::string> QtUrlHandoff::activationToken() {
    for (const char* name : {"XDG_ACTIVATION_TOKEN", "DESKTOP_STARTUP_ID"}) {
        const char* value = std::getenv(name);
        if (value && isActivationToken(value)) return std::string(value);
    }
    return std::nullopt;
}

void QtUrlHandoff::activate(QWindow* window, const std::string& token) {
    if (!window || !isActivationToken(token)) return;
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("xcb")) {
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        if (Display* display = x11 ? x11->display() : nullptr) {
            const Atom startupId = XInternAtom(display, "_NET_STARTUP_ID", False);
            const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
            XChangeProperty(display, static_cast<::Window>(window->winId()), startupId, utf8, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(token.data()), static_cast<int>(token.size()));
            // Xlib buffers requests; this sends the property to the server before activation is
            // asked for.
            XFlush(display);
        }
    } else if (platform.startsWith(QLatin1String("wayland"))) {
        // Qt's Wayland plugin takes the token from the environment when a window requests
        // activation, so it has to be set before the call below.
        qputenv("XDG_ACTIVATION_TOKEN", QByteArray::fromStdString(token));
    }
    window->requestActivate();
}

// Blocks the calling thread while another instance holds the lock, at most for about the answer
// timeout. Once this object listens, further calls return running at once and ignore their
// arguments.
Result<UrlHandoff::Claim> QtUrlHandoff::claim(const Arguments& arguments) {
    if (listenFd_ >= 0) return Claim::running;
    sockaddr_un probe{};
    if (!fillAddress(socketPath_, probe)) return Error("the socket path is too long: " + socketPath_.string());

    const std::string message = encode(arguments);
    // Matters only once another process turns out to hold the lock; the first instance may start
    // with arguments of any length.
    const bool canHandOver = withinLimits(arguments);
    // One deadline for all attempts together, not one for each.
    const double deadline = now() + answerTimeout_;
    std::string problem;
    while (true) {
        // Opened afresh each time: the lock belongs to the file now at the path.
        Descriptor lock(::open(lockPath_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
        if (lock.get() < 0) return Error::system("cannot open " + lockPath_.string(), errno);
        if (::flock(lock.get(), LOCK_EX | LOCK_NB) == 0) {
            // The lock lives as long as this open descriptor, so it must outlast the Descriptor of
            // this turn of the loop.
            lockFd_ = lock.release();
            // On failure the lock is given back, or later starts would wait for an instance that
            // does not listen.
            if (Result<void> listening = listen(); !listening) {
                ::close(std::exchange(lockFd_, -1));
                return listening.error();
            }
            return Claim::running;
        }
        // An interrupted call is treated like a held lock: it goes through one hand-over attempt
        // and then tries the lock again.
        if (errno != EWOULDBLOCK && errno != EINTR) return Error::system("cannot lock " + lockPath_.string(), errno);
        if (!canHandOver)
            return Error("an instance is running, and these arguments are too long to hand to it", instanceBusy());

        switch (handOver(message, deadline, problem)) {
        case Attempt::taken: return Claim::handedOver;
        case Attempt::refused:
            return Error("the running instance refused the arguments: " + problem, instanceBusy());
        // Going round again also retries the lock, so if its holder has ended meanwhile, this
        // process becomes the running instance.
        case Attempt::unreachable: break;
        }
        // Checked after the attempt, so even a timeout of 0 gives one try.
        if (now() >= deadline) {
            return Error("an instance is running but did not answer in time" +
                             (problem.empty() ? std::string() : " (" + problem + ")"),
                         instanceBusy());
        }
        // The running instance holds the lock but may not listen yet: it is still starting.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// Makes one attempt over a fresh connection. unreachable means that claim() may try again until
// the deadline, while refused is final: the other side closed without the full answer. problem is
// set in both cases and left as it was on success.
QtUrlHandoff::Attempt QtUrlHandoff::handOver(const std::string& message, double deadline, std::string& problem) {
    Descriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (fd.get() < 0) {
        problem = std::strerror(errno);
        return Attempt::unreachable;
    }
    sockaddr_un address{};
    fillAddress(socketPath_, address);
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        problem = std::strerror(errno);
        return Attempt::unreachable;
    }
    // Only the time still left, so that a late attempt does not start the full timeout anew.
    setTimeouts(fd.get(), deadline - now());
    std::size_t sent = 0;
    while (sent < message.size()) {
        // May take only part of the message, hence the running offset. MSG_NOSIGNAL turns a closed
        // peer into an error return instead of a SIGPIPE that would end the process.
        ssize_t n = ::send(fd.get(), message.data() + sent, message.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            problem = std::strerror(errno);
            return Attempt::unreachable;
        }
        sent += static_cast<std::size_t>(n);
    }
    ::shutdown(fd.get(), SHUT_WR);
    // The answer comes only after the sending side is shut down, because readFrom() takes end of
    // stream as the end of the message.
    std::string answer;
    char buffer[16];
    while (answer.size() < accepted.size()) {
        ssize_t n = ::recv(fd.get(), buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            problem = "no answer: " + std::string(std::strerror(errno));
            return Attempt::unreachable;
        }
        if (n == 0) break;
        answer.append(buffer, static_cast<std::size_t>(n));
    }
    if (answer.starts_with(accepted)) return Attempt::taken;
    problem = "it closed the connection without taking them";
    return Attempt::refused;
}

// Must be called with the lock held, since it removes whatever socket is at the path.
Result<void> QtUrlHandoff::listen() {
    sockaddr_un address{};
    fillAddress(socketPath_, address);
    // Whoever made a socket here before has ended: it held the lock until then.
    if (::unlink(socketPath_.c_str()) != 0 && errno != ENOENT)
        return Error::system("cannot remove the old " + socketPath_.string(), errno);
    // Non-blocking because acceptPending() accepts until nothing is left, and would otherwise hang
    // the event loop on its last call.
    Descriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (fd.get() < 0) return Error::system("cannot make a local socket", errno);
    if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return Error::system("cannot bind " + socketPath_.string(), errno);
    ::chmod(socketPath_.c_str(), 0600);
    if (::listen(fd.get(), 16) != 0) return Error::system("cannot listen on " + socketPath_.string(), errno);
    // Set last, so that a descriptor of 0 or more means the socket is bound and listening.
    listenFd_ = fd.release();
    return {};
}

// Serving begins here only if claim() has already made this the running instance. A later call
// just replaces the callback.
void QtUrlHandoff::setOnArguments(std::function<void(Arguments)> onArguments) {
    onArguments_ = std::move(onArguments);
    if (listenFd_ >= 0 && !listenNotifier_) serve();
}

void QtUrlHandoff::serve() {
    if (!QCoreApplication::instance()) fatal("serving the hand-off needs the QCoreApplication to exist");
    context_ = std::make_unique<QObject>();
    listenNotifier_ = new QSocketNotifier(listenFd_, QSocketNotifier::Read, context_.get());
    QObject::connect(listenNotifier_, &QSocketNotifier::activated, context_.get(), [this] { acceptPending(); });
}

void QtUrlHandoff::acceptPending() {
    while (true) {
        int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            // ECONNABORTED means that one client gave up while queued; others may still be waiting
            // behind it.
            if (errno == EINTR || errno == ECONNABORTED) continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK)
                logWarning(category, std::string("cannot accept a later start: ") + std::strerror(errno));
            return;
        }
        ucred peer{};
        socklen_t length = sizeof peer;
        // The kernel supplies the peer's user id, so it does not depend on anything the client
        // sends.
        if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != ::geteuid()) {
            logWarning(category, "a connection from another user was refused");
            ::close(fd);
            continue;
        }
        auto connection = std::make_unique<Connection>();
        connection->fd = fd;
        connection->notifier = new QSocketNotifier(fd, QSocketNotifier::Read, context_.get());
        // Captures the descriptor rather than the Connection, which drop() may have destroyed by
        // then; readFrom() looks it up anew.
        QObject::connect(connection->notifier, &QSocketNotifier::activated, context_.get(), [this, fd] { readFrom(fd); });
        connection->deadline = new QTimer(context_.get());
        connection->deadline->setSingleShot(true);
        QObject::connect(connection->deadline, &QTimer::timeout, context_.get(), [this, fd] {
            logWarning(category, "a later start sent nothing whole in time; dropped");
            drop(fd);
        });
        // Never restarted as bytes arrive, so it bounds the whole message and not the pause
        // between two pieces.
        connection->deadline->start(static_cast<int>(readTimeout * 1000));
        connections_[fd] = std::move(connection);
    }
}

void QtUrlHandoff::readFrom(int fd) {
    auto found = connections_.find(fd);
    if (found == connections_.end()) return;
    Connection& connection = *found->second;
    char buffer[4096];
    while (true) {
        ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR) continue;
        // Nothing more for now: what has arrived stays in received, and the next notification goes
        // on from there.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        if (n < 0) {
            drop(fd);
            return;
        }
        if (n == 0) break;
        connection.received.append(buffer, static_cast<std::size_t>(n));
        // Exactly maxMessageBytes still passes; the check in each round keeps a sender from
        // growing the buffer without end.
        if (connection.received.size() > maxMessageBytes) {
            logWarning(category, "a later start sent more than a hand-off holds; dropped");
            drop(fd);
            return;
        }
    }
    std::optional<Arguments> arguments = decode(connection.received);
    if (!arguments) {
        logWarning(category, "a later start sent something that is not a hand-off; dropped");
        drop(fd);
        return;
    }
    ::send(fd, accepted.data(), accepted.size(), MSG_NOSIGNAL);
    // The later start has its answer by now and can exit without waiting for the callback.
    drop(fd);
    // Delivered on a later turn, so that whatever the callback does (a window, a nested loop) runs outside the
    // socket's own notification.
    QMetaObject::invokeMethod(
        context_.get(),
        [this, arguments = std::move(*arguments)]() mutable {
            // Read at delivery, so a callback replaced in the meantime is the one that gets the
            // arguments.
            if (onArguments_) onArguments_(std::move(arguments));
        },
        Qt::QueuedConnection);
}

// The one way a connection ends, whether answered, failed, timed out or cut off by the destructor.
// An unknown descriptor is ignored. The notifier is disabled before the close because the kernel
// may give the same number to the next connection.
void QtUrlHandoff::drop(int fd) {
    auto found = connections_.find(fd);
    if (found == connections_.end()) return;
    Connection& connection = *found->second;
    // Possibly inside the notifier's own signal: let Qt delete them once it is done with them.
    connection.notifier->setEnabled(false);
    connection.notifier->deleteLater();
    connection.deadline->stop();
    connection.deadline->deleteLater();
    ::close(fd);
    // Last, as it destroys what the reference above points to; callers must not touch their own
    // reference after drop() either.
    connections_.erase(found);
}

} // namespace fernlow::platform
