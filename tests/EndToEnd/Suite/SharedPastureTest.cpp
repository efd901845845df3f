// Friends sharing a pasture as they do at home: the relay and pairing service runs over TLS on loopback, and each
// friend is the program composed as it launches, in a process of its own with its own settings and keyring folders,
// on the test's X server. Two friends pair by a six-digit code from the friends popover and then see each other in
// the companion panel, the friends popover and the labels over the desktop, touch each other, hear back and tap
// back, send a note, share their scene and their flock, lose and find the relay again and leave. Three friends make a
// relay group whose owner ends it; codes used up or out of date get their text. Two friends also go by the pointer
// alone: a click on the friend's sheep touches, a click on the dews opens them, and each reads the other's card.

#include "net/TestCertificate.h"
#include "ui/DesktopSession.h"
#include "Platform/Clock.h"
#include "RelayServer/MemoryRoomStore.h"
#include "RelayServer/RelayConfig.h"
#include "RelayServer/RelayServer.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fernlow::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using nlohmann::json;
using wallpaper::testing::DesktopSession;
using Clock = std::chrono::steady_clock;

// The software rasteriser compiles the first shaders and bakes the first meadow before a program serves.
constexpr auto startLimit = 240s;
// The desktop's own meadow is baked in 64 passes on the software rasteriser, while another program does the same.
constexpr auto revealLimit = 600s;
// How long a change takes to cross the relay to the other program.
constexpr auto crossLimit = 60s;
// A link silent this long is gone for the others (35 s of silence, seen at the next 15-second heartbeat).
constexpr auto silenceLimit = 90s;
// A program whose network comes back reconnects at its next try, up to a minute after the last.
constexpr auto backLimit = 150s;

// What a user reads for a code that is wrong, used up or out of date.
const std::string refusedCode = "Invalid, used or expired code.";

// The relay and pairing service on a free loopback port, over TLS with a certificate the programs trust.
class Relay {
public:
    explicit Relay(const fs::path& folder, const relay::RelayLimits& limits = {}) {
        const TestCertificate made = TestCertificate::make("localhost");
        certificate = folder / "relay.pem";
        const fs::path key = folder / "relay.key";
        std::ofstream(certificate) << made.certificate;
        std::ofstream(key) << made.key;
        relay::RelayConfig config;
        config.address = "127.0.0.1";
        config.port = 0;
        config.certificate = certificate.string();
        config.key = key.string();
        config.limits = limits;
        store = std::make_unique<relay::MemoryRoomStore>(config.limits, platform::systemClock());
        server = std::make_unique<relay::RelayServer>(config, *store);
        auto bound = server->listen();
        if (!bound) throw std::runtime_error(bound.error().message);
        port = bound.value();
        thread = std::thread([this] { server->run(); });
    }
    ~Relay() {
        server->stop();
        if (thread.joinable()) thread.join();
    }

    std::string host() const { return "127.0.0.1:" + std::to_string(port); }

    fs::path certificate;
    std::uint16_t port = 0;
    std::unique_ptr<relay::MemoryRoomStore> store;
    std::unique_ptr<relay::RelayServer> server;
    std::thread thread;
};

// A length of network cable between one program and the relay, which the test can pull out and plug in again: a
// loopback port that forwards every connection to the relay's. Pulled out, it drops the connections it carries and
// every new one at once, as a lost network does to a program that keeps trying.
class Cable {
public:
    explicit Cable(std::uint16_t target) : target_(target) {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(listener_, 16) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
            ::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0)
            throw std::runtime_error("no cable");
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { carry(); });
    }
    ~Cable() {
        stopping_ = true;
        poke();
        thread_.join();
        ::close(listener_);
        ::close(wake_[0]);
        ::close(wake_[1]);
    }

    std::string host() const { return "127.0.0.1:" + std::to_string(port_); }
    void pullOut() {
        out_ = true;
        poke();
    }
    void plugIn() {
        out_ = false;
        poke();
    }

private:
    void poke() { [[maybe_unused]] auto n = ::write(wake_[1], "x", 1); }

    int dialRelay() const {
        const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(target_);
        if (socket >= 0 && ::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return socket;
        if (socket >= 0) ::close(socket);
        return -1;
    }

    static bool pass(int from, int to) {
        char chunk[16384];
        const ssize_t n = ::read(from, chunk, sizeof chunk);
        if (n <= 0) return false;
        for (ssize_t sent = 0; sent < n;) {
            const ssize_t m = ::write(to, chunk + sent, static_cast<std::size_t>(n - sent));
            if (m <= 0) return false;
            sent += m;
        }
        return true;
    }

    void carry() {
        std::vector<std::pair<int, int>> links;
        const auto drop = [&](std::size_t i) {
            ::close(links[i].first);
            ::close(links[i].second);
            links.erase(links.begin() + static_cast<std::ptrdiff_t>(i));
        };
        while (!stopping_) {
            if (out_) {
                while (!links.empty()) drop(links.size() - 1);
            }
            std::vector<pollfd> waits{{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
            for (const auto& [program, relay] : links) {
                waits.push_back({program, POLLIN, 0});
                waits.push_back({relay, POLLIN, 0});
            }
            if (::poll(waits.data(), waits.size(), 500) <= 0) continue;
            char drained[64];
            while (::read(wake_[0], drained, sizeof drained) > 0) {
            }
            for (std::size_t i = links.size(); i-- > 0;) {
                const pollfd& program = waits[2 + 2 * i];
                const pollfd& relay = waits[3 + 2 * i];
                bool up = true;
                if (program.revents) up = pass(links[i].first, links[i].second);
                if (up && relay.revents) up = pass(links[i].second, links[i].first);
                if (!up) drop(i);
            }
            if (waits[0].revents & POLLIN) {
                const int program = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
                if (program < 0) continue;
                const int relay = out_ ? -1 : dialRelay();
                if (relay < 0) ::close(program);
                else links.emplace_back(program, relay);
            }
        }
        while (!links.empty()) drop(links.size() - 1);
    }

    std::uint16_t target_;
    std::uint16_t port_ = 0;
    int listener_ = -1;
    int wake_[2] = {-1, -1};
    std::atomic<bool> out_{false};
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

// One friend: the program with its own folders, driven through its standard input.
class Friend {
public:
    // The program reaches the relay at its host, or through a cable to it.
    Friend(const std::string& name, const fs::path& root, const Relay& relay, const std::string& relayHost)
        : name(name) {
        folder = root / name;
        for (const char* part : {"config/app.wendle.wallpaper", "cache", "data", "runtime"}) {
            fs::create_directories(folder / part);
        }
        fs::permissions(folder / "runtime", fs::perms::owner_all);
        // A friend who has been welcomed, whose program is pointed at the group's relay.
        const json defaults = {{"format", "app.wendle.wallpaper.defaults"},
                               {"version", 1},
                               {"values",
                                {{"welcomed", {{"bool", true}}},
                                 {"relay.host", {{"string", relayHost}}},
                                 {"desktop.didAskLogin.v1", {{"bool", true}}},
                                 {"desktop.didExplainClose.v1", {{"bool", true}}},
                                 {"circle.name", {{"string", name}}}}}};
        std::ofstream(folder / "config/app.wendle.wallpaper/defaults.json") << defaults.dump();
        log = folder / "log.txt";

        int input[2], output[2];
        if (::pipe(input) != 0 || ::pipe(output) != 0) throw std::runtime_error("no pipes");
        pid = ::fork();
        if (pid == 0) {
            ::dup2(input[0], STDIN_FILENO);
            ::dup2(output[1], STDOUT_FILENO);
            const int err = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(err, STDERR_FILENO);
            ::close(input[1]);
            ::close(output[0]);
            ::setenv("DISPLAY", DesktopSession::display().c_str(), 1);
            ::setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
            ::setenv("XDG_CACHE_HOME", (folder / "cache").c_str(), 1);
            ::setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
            ::setenv("XDG_RUNTIME_DIR", (folder / "runtime").c_str(), 1);
            ::setenv("SSL_CERT_FILE", relay.certificate.c_str(), 1);
            ::setenv("QT_QPA_PLATFORM", "xcb", 1);
            // Under glib's dispatcher a busy software-rendered frame loop starves the command pipe.
            ::setenv("QT_NO_GLIB", "1", 1);
            // No session bus: the keyring stand-in is the program's own file in its data folder.
            ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
            ::unsetenv("EGL_PLATFORM");
            ::unsetenv("LANGUAGE");
            ::setenv("LANG", "en_US.UTF-8", 1);
            ::execl(FERNLOW_E2E_PEER, FERNLOW_E2E_PEER, static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(input[0]);
        ::close(output[1]);
        in = input[1];
        out = output[0];
        ::fcntl(out, F_SETFL, O_NONBLOCK);
    }

    ~Friend() {
        if (pid > 0) {
            const std::string quit = "quit\n";
            [[maybe_unused]] auto written = ::write(in, quit.data(), quit.size());
            ::close(in);
            for (int i = 0; i < 50; ++i) {
                if (::waitpid(pid, nullptr, WNOHANG) == pid) {
                    pid = 0;
                    break;
                }
                std::this_thread::sleep_for(100ms);
            }
            if (pid > 0) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, nullptr, 0);
            }
        }
        ::close(out);
    }

    // Sends a command and waits for its answer.
    json ask(const std::string& command, std::chrono::duration<double> limit = crossLimit) {
        const std::string line = command + "\n";
        if (::write(in, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return json();
        const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(limit);
        while (Clock::now() < deadline) {
            for (std::size_t end; (end = buffered.find('\n')) != std::string::npos;) {
                const std::string reply = buffered.substr(0, end);
                buffered.erase(0, end + 1);
                if (reply.rfind("E2E ", 0) != 0) continue;
                // FERNLOW_E2E_TRACE=1 prints every exchange, to follow a run that fails.
                static const bool trace = std::getenv("FERNLOW_E2E_TRACE") != nullptr;
                if (trace) std::cerr << name << " < " << command << "\n" << name << " > " << reply.substr(4) << "\n";
                return json::parse(reply.substr(4), nullptr, false);
            }
            pollfd wait{out, POLLIN, 0};
            ::poll(&wait, 1, 100);
            char chunk[8192];
            const ssize_t n = ::read(out, chunk, sizeof chunk);
            if (n > 0) buffered.append(chunk, static_cast<std::size_t>(n));
            if (n == 0) break;
        }
        ADD_FAILURE() << name << " did not answer " << command << "; its log:\n" << tail();
        return json();
    }

    // Asks for the state until it shows what is wanted; the last state seen.
    json until(const std::function<bool(const json&)>& wanted, std::chrono::duration<double> limit = crossLimit) {
        const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(limit);
        json seen;
        while (Clock::now() < deadline) {
            seen = ask("state");
            if (!seen.is_object()) break;
            if (wanted(seen)) return seen;
            // The programs draw on the software rasteriser; asking often would slow them down.
            std::this_thread::sleep_for(1s);
        }
        return seen;
    }

    // Keeps the pointer on something that moves: asks for the state often, moves the pointer to where the state says
    // the thing is, until the state shows what is wanted; the last state seen.
    json follow(const std::function<std::optional<std::pair<double, double>>(const json&)>& where,
                const std::function<bool(const json&)>& wanted, std::chrono::duration<double> limit = crossLimit);

    std::string tail() const {
        std::ifstream file(log);
        std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        return text.size() > 4000 ? text.substr(text.size() - 4000) : text;
    }

    std::string name;
    fs::path folder;
    fs::path log;
    pid_t pid = 0;
    int in = -1;
    int out = -1;
    std::string buffered;
};

// The user moves the pointer on the test's X server, which every program there shares.
void movePointer(double x, double y) {
    Display* display = XOpenDisplay(DesktopSession::display().c_str());
    ASSERT_NE(display, nullptr);
    XWarpPointer(display, None, DefaultRootWindow(display), 0, 0, 0, 0, static_cast<int>(x), static_cast<int>(y));
    XSync(display, False);
    XCloseDisplay(display);
}

// The user moves the pointer with the left button pressed or not, or presses or lets go of it, as the X server
// takes a real hand's input.
void fakeInput(const std::function<void(Display*)>& act) {
    Display* display = XOpenDisplay(DesktopSession::display().c_str());
    ASSERT_NE(display, nullptr);
    int event = 0, error = 0, major = 0, minor = 0;
    ASSERT_TRUE(XTestQueryExtension(display, &event, &error, &major, &minor)) << "the X server has no test extension";
    act(display);
    XSync(display, False);
    XCloseDisplay(display);
}

// Whether the test holds the button down; a test that stops meanwhile lets it go for the next.
bool buttonHeld = false;

void pressAt(double x, double y) {
    buttonHeld = true;
    fakeInput([&](Display* display) {
        XTestFakeMotionEvent(display, -1, static_cast<int>(x), static_cast<int>(y), 0);
        XSync(display, False);
        XTestFakeButtonEvent(display, Button1, True, 0);
    });
}

// Moves the held pointer there in small steps, as a hand drags.
void dragTo(double fromX, double fromY, double x, double y) {
    constexpr int steps = 8;
    for (int i = 1; i <= steps; ++i) {
        const double t = static_cast<double>(i) / steps;
        fakeInput([&](Display* display) {
            XTestFakeMotionEvent(display, -1, static_cast<int>(fromX + (x - fromX) * t),
                                 static_cast<int>(fromY + (y - fromY) * t), 0);
        });
        std::this_thread::sleep_for(40ms);
    }
}

void letGo() {
    buttonHeld = false;
    fakeInput([](Display* display) { XTestFakeButtonEvent(display, Button1, False, 0); });
}

// The user clicks the left button where the pointer is moved to, as the X server delivers a real click: to the
// window on top there, the click-catching panel when a program keeps one over what it hovers.
void clickAt(double x, double y) {
    pressAt(x, y);
    std::this_thread::sleep_for(80ms);
    letGo();
}

json Friend::follow(const std::function<std::optional<std::pair<double, double>>(const json&)>& where,
                    const std::function<bool(const json&)>& wanted, std::chrono::duration<double> limit) {
    const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(limit);
    json seen;
    while (Clock::now() < deadline) {
        seen = ask("state");
        if (!seen.is_object()) break;
        if (wanted(seen)) return seen;
        if (auto point = where(seen)) movePointer(point->first, point->second);
        // Often enough to stay on a walking sheep, whose name needs a quarter of a second under the pointer.
        std::this_thread::sleep_for(200ms);
    }
    return seen;
}

bool anyRow(const json& rows, const std::function<bool(const json&)>& test) {
    if (!rows.is_array()) return false;
    for (const json& row : rows) {
        if (test(row)) return true;
    }
    return false;
}

bool contains(const json& value, const std::string& part) {
    return value.is_string() && value.get<std::string>().find(part) != std::string::npos;
}

class SharedPastureTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/fernlow-e2e-XXXXXX";
        ASSERT_TRUE(::mkdtemp(pattern));
        root = pattern;
    }
    void TearDown() override {
        if (buttonHeld) letGo();
        friends.clear();
        cables.clear();
        relay.reset();
        std::error_code ignored;
        if (!HasFailure()) fs::remove_all(root, ignored);
    }

    void startRelay(const relay::RelayLimits& limits = {}) { relay = std::make_unique<Relay>(root, limits); }

    // A cable between the relay and a program started after it.
    Cable& cable() {
        cables.push_back(std::make_unique<Cable>(relay->port));
        return *cables.back();
    }

    // Starts the programs together (each bakes its first meadow meanwhile) and opens each one's window.
    std::vector<Friend*> start(const std::vector<std::pair<std::string, std::string>>& people) {
        std::vector<Friend*> started;
        for (const auto& [name, host] : people) {
            friends.push_back(std::make_unique<Friend>(name, root, *relay, host.empty() ? relay->host() : host));
            started.push_back(friends.back().get());
        }
        for (Friend* person : started) {
            const json opened = person->ask("open", startLimit);
            EXPECT_EQ(opened.value("ok", false), true) << person->tail();
        }
        return started;
    }

    fs::path root;
    std::unique_ptr<Relay> relay;
    std::vector<std::unique_ptr<Cable>> cables;
    std::vector<std::unique_ptr<Friend>> friends;
};

const json* row(const json& rows, const std::string& key, const std::string& value) {
    if (!rows.is_array()) return nullptr;
    for (const json& item : rows) {
        if (item.is_object() && item.value(key, "") == value) return &item;
    }
    return nullptr;
}

std::string field(const json* item, const std::string& key) {
    return item && item->contains(key) && (*item)[key].is_string() ? (*item)[key].get<std::string>() : std::string();
}

// What a user reads on the card of the alert that shows a new code: the six digits themselves.
std::string codeShown(const json& state) {
    for (const json& dialog : state.value("dialogs", json::array())) {
        const std::string text = dialog.value("text", "");
        if (text.size() == 6 && text.find_first_not_of("0123456789") == std::string::npos) return text;
    }
    return {};
}

TEST_F(SharedPastureTest, TwoFriendsPairByCodeSeeEachOtherShareTheirSceneAndFlockTouchAndLeave) {
    startRelay();
    // Ben's program reaches the relay through a cable the test can pull out.
    Cable& bensCable = cable();
    const auto people = start({{"Ann", ""}, {"Ben", bensCable.host()}});
    Friend& ann = *people[0];
    Friend& ben = *people[1];

    // Ann's invitation card asks the pairing service for a code; her panel shows it while Ben has not claimed it.
    const json invited = ann.ask("invite");
    ASSERT_TRUE(invited.contains("code")) << invited.dump() << "\n" << ann.tail();
    const std::string code = invited["code"];
    ASSERT_EQ(code.size(), 6u);
    json annState = ann.until([](const json& s) { return s.value("pairingCard", false); });
    EXPECT_TRUE(annState.value("pairingCard", false)) << annState.dump();

    // A code that is not Ann's is refused with its text; Ann's own joins.
    const std::string wrong = code == "123456" ? "654321" : "123456";
    const json refused = ben.ask("join " + wrong);
    EXPECT_EQ(refused.value("error", ""), refusedCode) << refused.dump();
    const json joined = ben.ask("join " + code);
    EXPECT_FALSE(joined.contains("error")) << joined.dump() << "\n" << ben.tail();

    // Each sees the other online, with the other's mood, in the companion panel and the friends popover.
    ASSERT_EQ(ann.ask("mood happy").value("ok", false), true);
    const json benSees = ben.until([](const json& s) {
        return anyRow(s["companions"], [](const json& row) {
                   return row["name"] == "Ann" && contains(row["status"], "Online") && contains(row["status"], "Happy");
               }) &&
               anyRow(s["friends"], [](const json& row) { return row["name"] == "Ann" && row["status"] == "Online"; });
    });
    EXPECT_TRUE(anyRow(benSees["companions"], [](const json& row) {
        return row["name"] == "Ann" && contains(row["status"], "Online") && contains(row["status"], "Happy");
    })) << benSees.dump();
    EXPECT_TRUE(anyRow(benSees["friends"], [](const json& row) { return row["name"] == "Ann" && row["status"] == "Online"; }))
        << benSees.dump();
    EXPECT_FALSE(benSees.value("pairingCard", true)) << "the code is used up";
    annState = ann.until([](const json& s) {
        return anyRow(s["companions"], [](const json& row) { return row["name"] == "Ben" && contains(row["status"], "Online"); });
    });
    EXPECT_TRUE(anyRow(annState["companions"], [](const json& row) {
        return row["name"] == "Ben" && contains(row["status"], "Online");
    })) << annState.dump();
    const std::string annId = annState.value("me", "");
    const std::string benId = benSees.value("me", "");
    ASSERT_FALSE(annId.empty());
    ASSERT_FALSE(benId.empty());

    // The two desktops share one screen here, and both meadows place the pair's sheep alike: the small window that
    // catches Ann's clicks over her own sheep would hide Ben's meadow from the pointer he moves there. Ann plays
    // with hers no more.
    EXPECT_EQ(ann.ask("interaction").value("interactive", true), false);

    // With the windows closed the desktops have the machine to themselves: a touch arrives as a dew for Ben.
    ann.ask("close");
    ben.ask("close");
    json shown = ben.until([](const json& s) { return s.value("revealed", false); }, revealLimit);
    ASSERT_TRUE(shown.value("revealed", false)) << "Ben's desktop meadow never showed";

    // Ben rests the pointer on Ann's sheep on his desktop: her name shows over it. The sheep may walk on, so the
    // pointer follows it until the name shows.
    const auto annsName = [&](const json& s) {
        return anyRow(s["labels"], [&](const json& label) {
            return label["id"] == "name-" + annId && label["text"] == "Ann" && label.value("shown", false);
        });
    };
    const json hovered = ben.follow(
        [&](const json& s) -> std::optional<std::pair<double, double>> {
            if (!s.contains("sheepAt") || !s["sheepAt"].contains(annId)) return std::nullopt;
            return std::pair{s["sheepAt"][annId][0].get<double>(), s["sheepAt"][annId][1].get<double>()};
        },
        annsName);
    EXPECT_TRUE(annsName(hovered)) << hovered.dump();
    movePointer(0, 0);
    ASSERT_EQ(ann.ask("poke").value("ok", false), true);
    const json dewed = ben.until([](const json& s) { return s.value("dews", 0) > 0; });
    EXPECT_GT(dewed.value("dews", 0), 0) << dewed.dump();

    // Ben brings the pointer to the dews beside his sheep: the dew's line names Ann and when she touched him. The
    // sheep may wander, so the pointer follows the dews until the line shows.
    const auto dewLine = [](const json& s) {
        return anyRow(s["labels"], [](const json& label) {
            return label["id"] == "dew" && contains(label["text"], "Ann · ") && label.value("shown", false);
        });
    };
    const json pointed = ben.follow(
        [](const json& s) -> std::optional<std::pair<double, double>> {
            if (!s.contains("dewAt")) return std::nullopt;
            return std::pair{s["dewAt"][0].get<double>(), s["dewAt"][1].get<double>()};
        },
        dewLine);
    EXPECT_TRUE(dewLine(pointed)) << pointed.dump();
    movePointer(0, 0);

    // Ben opens the dew: it leaves the cluster, his sheep offers to tap back, and Ann's status line for Ben reads
    // the receipt.
    EXPECT_EQ(ben.ask("opendew").value("ok", false), true);
    const auto tapBack = [](const json& s) {
        return anyRow(s["labels"], [](const json& label) {
            return label["id"] == "bubble" && label["text"] == "Tap back" && label.value("shown", false);
        });
    };
    const json opened = ben.until([&](const json& s) {
        return s.value("dews", 1) == 0 && tapBack(s) && s.value("bubbleTakesClicks", false);
    }, 20s);
    EXPECT_EQ(opened.value("dews", 1), 0) << opened.dump();
    EXPECT_TRUE(tapBack(opened)) << opened.dump();
    const json receipt = ann.until([&](const json& s) { return s["latest"].value(benId, "") == "Opened"; });
    EXPECT_EQ(receipt["latest"].value(benId, ""), "Opened") << receipt.dump();

    // Ben taps back while the bubble is up: Ann's status line for him says so, and his answer waits for her as a dew.
    EXPECT_EQ(ben.ask("tapback").value("ok", false), true);
    const json answered = ann.until([&](const json& s) {
        return s["latest"].value(benId, "") == "Tapped back" && s.value("dews", 0) > 0;
    });
    EXPECT_EQ(answered["latest"].value(benId, ""), "Tapped back") << answered.dump();
    EXPECT_GT(answered.value("dews", 0), 0) << answered.dump();

    // Ann writes Ben a note; her sheep brings it to his glass.
    const json wrote = ann.ask("note");
    EXPECT_EQ(wrote.value("sent", false), true) << wrote.dump();
    EXPECT_EQ(wrote.value("to", ""), "Ben");
    const json noted =
        ben.until([&](const json& s) { return s.contains("note") && s["note"].value("from", "") == annId; });
    ASSERT_TRUE(noted.contains("note")) << noted.dump();
    EXPECT_EQ(noted["note"].value("from", ""), annId);
    EXPECT_GT(noted["note"].value("strokes", 0), 0);

    ann.ask("open", startLimit);
    // The pair shares a flock room: the gallery offers "Apply to all", and Ann's choice becomes Ben's scene.
    annState = ann.until([](const json& s) { return s.value("flockRoom", false); });
    ASSERT_TRUE(annState.value("flockRoomShown", false)) << annState.dump();
    // The gallery prepares the selected scene's preview first; apply waits for it, as the button does.
    json applied;
    const auto preparing = Clock::now() + startLimit;
    while (Clock::now() < preparing) {
        applied = ann.ask("apply first-snow", startLimit);
        if (!applied.is_object() || !applied.value("pending", true)) break;
        std::this_thread::sleep_for(1s);
    }
    EXPECT_FALSE(applied.value("pending", true)) << "the gallery's preview never got ready";
    const json benScene = ben.until([](const json& s) { return s.value("theme", "") == "first-snow"; }, startLimit);
    EXPECT_EQ(benScene.value("theme", ""), "first-snow");
    // The room announcing its scene again keeps Ann's choice.
    std::this_thread::sleep_for(2s);
    EXPECT_EQ(ann.ask("state").value("theme", ""), "first-snow");

    // Resetting the shared flock starts a new generation on both sides.
    const std::uint64_t before = ben.ask("generation").value("generation", std::uint64_t{0});
    ann.ask("reset");
    json benGeneration;
    const auto deadline = Clock::now() + crossLimit;
    while (Clock::now() < deadline) {
        benGeneration = ben.ask("generation");
        if (benGeneration.value("generation", before) != before) break;
        std::this_thread::sleep_for(1s);
    }
    EXPECT_NE(benGeneration.value("generation", before), before);

    // Ben's network goes: a few seconds later his desktop says it is reconnecting over his sheep and his friends
    // popover cannot vouch for Ann; Ann, once his link has been silent long enough, sees him asleep.
    ann.ask("close");
    bensCable.pullOut();
    const auto reconnectNotice = [](const json& s) {
        return anyRow(s["labels"], [](const json& label) {
            return label["id"] == "reconnect" && label["text"] == "Reconnecting" && label.value("shown", false);
        });
    };
    const json benLost = ben.until([&](const json& s) { return s.value("reconnecting", false) && reconnectNotice(s); });
    EXPECT_TRUE(benLost.value("reconnecting", false)) << benLost.dump();
    EXPECT_TRUE(reconnectNotice(benLost)) << benLost.dump();
    // He opens the window to look: his companion panel, which reads the hub again as soon as it shows, says so for
    // Ann, dimmed.
    const auto annReconnecting = [](const json& s) {
        const json* partner = row(s["companions"], "name", "Ann");
        return field(partner, "status") == "Reconnecting" && partner->value("dim", false);
    };
    ben.ask("open", startLimit);
    const json benLooks = ben.until(annReconnecting);
    EXPECT_TRUE(annReconnecting(benLooks)) << benLooks.dump();
    EXPECT_EQ(field(row(benLooks["friends"], "name", "Ann"), "status"), "Unconfirmed") << benLooks.dump();
    ben.ask("close");

    ann.ask("open", startLimit);
    const auto benAsleep = [&](const json& s) {
        const json* partner = row(s["companions"], "name", "Ben");
        return field(row(s["members"], "id", benId), "presence") == "asleep" &&
               field(row(s["friends"], "name", "Ben"), "status") == "Offline" && partner &&
               !contains((*partner)["status"], "Online") && partner->value("dim", false);
    };
    const json annLost = ann.until(benAsleep, silenceLimit);
    EXPECT_TRUE(benAsleep(annLost)) << annLost.dump();

    // The network comes back: each sees the other online again.
    bensCable.plugIn();
    const json benBack = ben.until([](const json& s) {
        return !s.value("reconnecting", true) &&
               anyRow(s["friends"], [](const json& row) { return row["name"] == "Ann" && row["status"] == "Online"; });
    }, backLimit);
    EXPECT_EQ(field(row(benBack["friends"], "name", "Ann"), "status"), "Online") << benBack.dump();
    const json annBack = ann.until([](const json& s) {
        return anyRow(s["companions"], [](const json& row) { return row["name"] == "Ben" && contains(row["status"], "Online"); });
    });
    EXPECT_NE(field(row(annBack["companions"], "name", "Ben"), "status").find("Online"), std::string::npos)
        << annBack.dump();

    // Leaving empties both sides.
    EXPECT_EQ(ann.ask("leave").value("left", false), true);
    const json annAlone = ann.until([](const json& s) { return !s.value("inPasture", true); });
    EXPECT_FALSE(annAlone.value("inPasture", true));
    const json benAlone = ben.until([](const json& s) {
        return !anyRow(s["friends"], [](const json& row) { return row["name"] == "Ann" && row["status"] == "Online"; });
    });
    EXPECT_FALSE(anyRow(benAlone["friends"], [](const json& row) {
        return row["name"] == "Ann" && row["status"] == "Online";
    })) << benAlone.dump();
}

// The titles of a menu's items as the state reads them, submenus flattened after their own title.
std::vector<std::string> menuTexts(const json& items) {
    std::vector<std::string> out;
    if (!items.is_array()) return out;
    for (const json& item : items) {
        out.push_back(item.value("text", ""));
        for (const std::string& inner : menuTexts(item.value("items", json::array()))) out.push_back(inner);
    }
    return out;
}

// The tray's "Shared Pasture" submenu as it reads when it opens.
std::vector<std::string> pastureMenu(const json& state) {
    for (const json& item : state.value("tray", json::array())) {
        if (item.value("text", "") == "Shared Pasture") return menuTexts(item.value("items", json::array()));
    }
    return {};
}

bool anyText(const std::vector<std::string>& texts, const std::string& part) {
    for (const std::string& text : texts) {
        if (text.find(part) != std::string::npos) return true;
    }
    return false;
}

TEST_F(SharedPastureTest, TwoFriendsSetTheirMoodAndUnpairThroughTheTrayMenu) {
    startRelay();
    const auto people = start({{"Ann", ""}, {"Ben", ""}});
    Friend& ann = *people[0];
    Friend& ben = *people[1];
    const json invited = ann.ask("invite");
    ASSERT_TRUE(invited.contains("code")) << invited.dump() << "\n" << ann.tail();
    const json joined = ben.ask("join " + invited["code"].get<std::string>());
    ASSERT_FALSE(joined.contains("error")) << joined.dump() << "\n" << ben.tail();

    // Ann picks her mood in the tray's menu; Ben's tray menu and companion panel show it.
    // Once the two see each other, the mood crosses as the link carries it: seconds, not a minute.
    const json together = ben.until([](const json& s) { return anyText(pastureMenu(s), "Ann  ·  Calm  ·  At the computer"); });
    ASSERT_TRUE(anyText(pastureMenu(together), "Ann  ·  Calm  ·  At the computer")) << together.dump();
    EXPECT_EQ(ann.ask("tray Shared Pasture / My Mood / Happy").value("ok", false), true);
    const json benSees = ben.until([](const json& s) {
        return anyText(pastureMenu(s), "Ann  ·  Happy  ·  At the computer") &&
               anyRow(s["companions"], [](const json& row) {
                   return row["name"] == "Ann" && contains(row["status"], "Online") && contains(row["status"], "Happy");
               });
    }, 15s);
    EXPECT_TRUE(anyText(pastureMenu(benSees), "Ann  ·  Happy  ·  At the computer")) << benSees.dump();

    // Ann unpairs both of them from the tray menu and confirms.
    EXPECT_EQ(ann.ask("tray Shared Pasture / Unpair Both People…").value("ok", false), true);
    const json asked = ann.until([](const json& s) { return row(s["dialogs"], "text", "Unpair both people?") != nullptr; });
    ASSERT_NE(row(asked["dialogs"], "text", "Unpair both people?"), nullptr) << asked.dump();
    EXPECT_EQ(ann.ask("press Unpair").value("ok", false), true);
    const json annAlone = ann.until([](const json& s) { return !s.value("inPasture", true); });
    EXPECT_FALSE(annAlone.value("inPasture", true)) << annAlone.dump();
    EXPECT_TRUE(anyText(pastureMenu(annAlone), "Start a Pair…")) << annAlone.dump();

    // Ben's side ends too: his tray menu offers a new pair, his panel shows him alone and Ann's sheep leaves his
    // meadow.
    const json benAlone = ben.until([](const json& s) { return !s.value("inPasture", true); });
    EXPECT_FALSE(benAlone.value("inPasture", true)) << benAlone.dump();
    EXPECT_TRUE(anyText(pastureMenu(benAlone), "Start a Pair…")) << benAlone.dump();
    EXPECT_FALSE(anyText(pastureMenu(benAlone), "Ann")) << benAlone.dump();
    EXPECT_FALSE(anyRow(benAlone["companions"], [](const json& r) { return r["name"] == "Ann"; })) << benAlone.dump();
    EXPECT_EQ(benAlone.value("sceneMembers", 9), 0) << benAlone.dump();
}

// A point of the state, a pair of root-window pixels, under a key and an optional member id.
std::optional<std::pair<double, double>> spotIn(const json& state, const std::string& key, const std::string& id = {}) {
    if (!state.is_object() || !state.contains(key)) return std::nullopt;
    const json& spot = id.empty() ? state[key] : state[key].value(id, json());
    if (!spot.is_array() || spot.size() != 2) return std::nullopt;
    return std::pair{spot[0].get<double>(), spot[1].get<double>()};
}

TEST_F(SharedPastureTest, TwoFriendsTouchOpenTheDewAndChooseFromTheRingByThePointerAndReadEachOthersCard) {
    startRelay();
    const auto people = start({{"Ann", ""}, {"Ben", ""}});
    Friend& ann = *people[0];
    Friend& ben = *people[1];
    const json invited = ann.ask("invite");
    ASSERT_TRUE(invited.contains("code")) << invited.dump() << "\n" << ann.tail();
    const json joined = ben.ask("join " + invited["code"].get<std::string>());
    ASSERT_FALSE(joined.contains("error")) << joined.dump() << "\n" << ben.tail();
    const auto seesOnline = [](const std::string& name) {
        return [name](const json& s) {
            return anyRow(s["companions"], [&](const json& r) { return r["name"] == name && contains(r["status"], "Online"); });
        };
    };
    const std::string annId = ann.until(seesOnline("Ben")).value("me", "");
    const std::string benId = ben.until(seesOnline("Ann")).value("me", "");
    ASSERT_FALSE(annId.empty());
    ASSERT_FALSE(benId.empty());

    // Both desktops lie on the one screen of the test's X server, so only one at a time keeps a click-catching
    // panel: Ben's first.
    EXPECT_EQ(ann.ask("interaction").value("interactive", true), false);
    ann.ask("close");
    ben.ask("close");
    ASSERT_TRUE(ben.until([](const json& s) { return s.value("revealed", false); }, revealLimit).value("revealed", false))
        << "Ben's desktop meadow never showed";

    // Ben rests the pointer on Ann's sheep until her name shows (the panel is then over it) and clicks it: his
    // status line for Ann tells his touch, which arrives on her meadow as a dew. The sheep may walk on, so a click
    // that misses it is tried again on its new place.
    const auto annsName = [&](const json& s) {
        return anyRow(s["labels"], [&](const json& label) {
            return label["id"] == "name-" + annId && label["text"] == "Ann" && label.value("shown", false);
        });
    };
    const auto touched = [&](const json& s) { return s.contains("latest") && s["latest"].contains(annId); };
    json sent;
    for (int attempt = 0; attempt < 5 && !touched(sent); ++attempt) {
        const json hovered = ben.follow([&](const json& s) { return spotIn(s, "sheepAt", annId); }, annsName);
        ASSERT_TRUE(annsName(hovered)) << hovered.dump();
        const auto spot = spotIn(ben.ask("state"), "sheepAt", annId);
        if (!spot) continue;
        clickAt(spot->first, spot->second);
        sent = ben.until(touched, 4s);
    }
    ASSERT_TRUE(touched(sent)) << "Ben's click on Ann's sheep sent no touch " << sent.dump();
    movePointer(0, 0);
    const json dewed = ann.until([](const json& s) { return s.value("dews", 0) > 0; });
    ASSERT_GT(dewed.value("dews", 0), 0) << dewed.dump();

    // Now Ann's desktop catches the clicks. She brings the pointer to the dews beside her sheep, reads Ben's name
    // in their line and clicks them: the dew opens, Ben's touch plays again on her sheep and her sheep offers to
    // tap back, and Ben's status line for her reads the receipt.
    ben.ask("open", startLimit);
    EXPECT_EQ(ben.ask("interaction").value("interactive", true), false);
    ben.ask("close");
    ann.ask("open", startLimit);
    EXPECT_EQ(ann.ask("interaction").value("interactive", false), true);
    ann.ask("close");
    ASSERT_TRUE(ann.until([](const json& s) { return s.value("revealed", false); }, revealLimit).value("revealed", false))
        << "Ann's desktop meadow never showed";
    const auto dewLine = [](const json& s) {
        return anyRow(s["labels"], [](const json& label) {
            return label["id"] == "dew" && contains(label["text"], "Ben · ") && label.value("shown", false);
        });
    };
    const auto replayed = [&](const json& s) { return s.value("replayFrom", "") == benId; };
    json opened = json::object();
    bool seenReplay = false;
    for (int attempt = 0; attempt < 5 && opened.value("dews", 1) != 0; ++attempt) {
        const json pointed = ann.follow([](const json& s) { return spotIn(s, "dewAt"); }, dewLine);
        ASSERT_TRUE(dewLine(pointed)) << pointed.dump();
        const auto spot = spotIn(ann.ask("state"), "dewAt");
        if (!spot) continue;
        clickAt(spot->first, spot->second);
        opened = ann.until([&](const json& s) {
            seenReplay = seenReplay || replayed(s);
            return s.value("dews", 1) == 0;
        }, 4s);
    }
    movePointer(0, 0);
    ASSERT_EQ(opened.value("dews", 1), 0) << "Ann's click on her dews did not open them " << opened.dump();
    const auto tapBack = [](const json& s) {
        return anyRow(s["labels"], [](const json& label) {
            return label["id"] == "bubble" && label["text"] == "Tap back" && label.value("shown", false);
        });
    };
    const json replay = ann.until([&](const json& s) {
        seenReplay = seenReplay || replayed(s);
        return seenReplay && tapBack(s);
    }, 20s);
    EXPECT_TRUE(seenReplay) << "Ben's touch did not play again on Ann's meadow " << replay.dump();
    EXPECT_TRUE(tapBack(replay)) << replay.dump();
    const json receipt = ben.until([&](const json& s) { return s["latest"].value(annId, "") == "Opened"; });
    EXPECT_EQ(receipt["latest"].value(annId, ""), "Opened") << receipt.dump();

    // Ann presses and holds her own sheep on the desktop: its ring opens around it. She drags to "Happy" and lets
    // go: Ben sees her happy. A press that does not land on the sheep (it may walk on) is let go and tried again.
    ann.until([&](const json& s) { return !tapBack(s); }, 20s);
    json ringShown;
    std::pair<double, double> pressed;
    for (int attempt = 0; attempt < 4 && !ringShown.contains("ring"); ++attempt) {
        // The pointer rests on the sheep a moment first, so that the click-catching panel comes over it.
        ann.follow([&](const json& s) { return spotIn(s, "sheepAt", annId); }, [](const json&) { return false; }, 2s);
        const auto spot = spotIn(ann.ask("state"), "sheepAt", annId);
        if (!spot) continue;
        pressed = *spot;
        pressAt(spot->first, spot->second);
        ringShown = ann.until([](const json& s) { return s.contains("ring"); }, 5s);
        if (!ringShown.contains("ring")) letGo();
    }
    ASSERT_TRUE(ringShown.contains("ring")) << "holding Ann's sheep opened no ring " << ringShown.dump();
    const json* happy = row(ringShown["ring"], "title", "Happy");
    ASSERT_NE(happy, nullptr) << ringShown["ring"].dump();
    const auto happyAt = spotIn(*happy, "at");
    ASSERT_TRUE(happyAt);
    dragTo(pressed.first, pressed.second, happyAt->first, happyAt->second);
    std::this_thread::sleep_for(300ms);
    letGo();
    movePointer(0, 0);
    const json closed = ann.until([](const json& s) { return !s.contains("ring"); }, 10s);
    EXPECT_FALSE(closed.contains("ring")) << closed.dump();

    // Ben's companion panel shows Ann's card: her portrait with her name, her presence and the mood she chose on
    // the ring, the week of their time together, and today's interactions, his touch among them. The panel
    // rebuilds every 10 s.
    ben.ask("open", startLimit);
    const auto annsCard = [](const json& s) {
        const json card = s.value("card", json::object());
        const json portraits = card.value("portraits", json::array());
        const std::string status = field(row(portraits, "name", "Ann"), "status");
        const std::string figures = card.value("figures", "");
        return contains(status, "Online · Happy") && card.value("title", "") == "Time with Ann" &&
               contains(card.value("caption", ""), "Today  Together for ") &&
               contains(figures, "Interactions ") && !contains(figures, "Interactions 0");
    };
    const json card = ben.until(annsCard);
    EXPECT_TRUE(annsCard(card)) << card.value("card", json()).dump();

    // Ann's card of Ben tells his touch in place of his mood.
    ann.ask("open", startLimit);
    const auto bensCard = [](const json& s) {
        const json card = s.value("card", json::object());
        const std::string status = field(row(card.value("portraits", json::array()), "name", "Ben"), "status");
        return contains(status, "Online · ") && contains(status, " tapped") && card.value("title", "") == "Time with Ben";
    };
    const json annsView = ann.until(bensCard);
    EXPECT_TRUE(bensCard(annsView)) << annsView.value("card", json()).dump();
}

TEST_F(SharedPastureTest, ThreeFriendsMakeARelayGroupThatItsOwnerEnds) {
    // Codes here live a few seconds, so that one can run out while the test waits.
    relay::RelayLimits limits;
    limits.codeSeconds = 10;
    startRelay(limits);
    const auto people = start({{"Cai", ""}, {"Dan", ""}, {"Eve", ""}});
    Friend& cai = *people[0];
    Friend& dan = *people[1];
    Friend& eve = *people[2];

    // About names the build's version.
    EXPECT_EQ(cai.ask("about").value("ok", false), true);
    const auto aboutShown = [](const json& s) {
        const json* about = row(s["dialogs"], "name", "about");
        return about && contains((*about)["text"], "Version " FERNLOW_EXPECTED_VERSION);
    };
    const json about = cai.until(aboutShown, 20s);
    EXPECT_TRUE(aboutShown(about)) << about.dump();
    EXPECT_EQ(cai.ask("press OK").value("ok", false), true);

    // Someone who shares no pasture can look at the example group: the companion panel and the friends popover show
    // its three friends.
    EXPECT_EQ(eve.ask("example on").value("ok", false), true);
    const json example = eve.until([](const json& s) { return s.value("friendsExample", false); }, 20s);
    EXPECT_TRUE(example.value("friendsExample", false)) << example.dump();
    for (const char* name : {"May", "Ayu", "Summer"}) {
        EXPECT_NE(row(example["friends"], "name", name), nullptr) << name << " " << example.dump();
        EXPECT_NE(row(example["companions"], "name", name), nullptr) << name << " " << example.dump();
    }
    EXPECT_EQ(eve.ask("example off").value("ok", false), true);

    // Cai creates a group from the companion panel's sharing menu; the alert shows its code.
    const auto newCode = [&](const std::string& item) {
        const json asked = cai.ask("menu " + item);
        EXPECT_EQ(asked.value("ok", false), true) << item << " " << asked.dump();
        const json shown = cai.until([](const json& s) { return !codeShown(s).empty(); });
        const std::string code = codeShown(shown);
        EXPECT_EQ(code.size(), 6u) << shown.dump() << "\n" << cai.tail();
        EXPECT_EQ(cai.ask("press Done").value("ok", false), true);
        return code;
    };
    const std::string first = newCode("Create group");
    ASSERT_EQ(first.size(), 6u);
    const json danJoined = dan.ask("join " + first);
    EXPECT_FALSE(danJoined.contains("error")) << danJoined.dump() << "\n" << dan.tail();
    // The code is used up: Eve gets its text.
    const json used = eve.ask("join " + first);
    EXPECT_EQ(used.value("error", ""), refusedCode) << used.dump();

    // A second code that nobody claims in time runs out.
    const std::string late = newCode("Invite a friend");
    ASSERT_EQ(late.size(), 6u);
    std::this_thread::sleep_for(std::chrono::duration<double>(limits.codeSeconds + 1));
    const json expired = eve.ask("join " + late);
    EXPECT_EQ(expired.value("error", ""), refusedCode) << expired.dump();

    // A fresh one brings Eve in; each of the three sees the other two.
    const std::string third = newCode("Invite a friend");
    ASSERT_EQ(third.size(), 6u);
    const json eveJoined = eve.ask("join " + third);
    EXPECT_FALSE(eveJoined.contains("error")) << eveJoined.dump() << "\n" << eve.tail();
    const auto seesBoth = [](const std::string& a, const std::string& b) {
        return [a, b](const json& s) {
            return field(row(s["friends"], "name", a), "status") == "Online" &&
                   field(row(s["friends"], "name", b), "status") == "Online" && row(s["companions"], "name", a) &&
                   row(s["companions"], "name", b);
        };
    };
    const json caiSees = cai.until(seesBoth("Dan", "Eve"));
    EXPECT_TRUE(seesBoth("Dan", "Eve")(caiSees)) << caiSees.dump();
    const json danSees = dan.until(seesBoth("Cai", "Eve"));
    EXPECT_TRUE(seesBoth("Cai", "Eve")(danSees)) << danSees.dump();
    const json eveSees = eve.until(seesBoth("Cai", "Dan"));
    EXPECT_TRUE(seesBoth("Cai", "Dan")(eveSees)) << eveSees.dump();

    // The owner's menu ends the group and invites; a member's leaves.
    const auto hasItem = [](const json& s, const std::string& title) {
        return anyRow(s["sharing"], [&](const json& item) { return item == title; });
    };
    EXPECT_TRUE(hasItem(caiSees, "End group…")) << caiSees.dump();
    EXPECT_TRUE(hasItem(caiSees, "Invite a friend")) << caiSees.dump();
    EXPECT_FALSE(hasItem(caiSees, "Leave…")) << caiSees.dump();
    EXPECT_TRUE(hasItem(danSees, "Leave…")) << danSees.dump();
    EXPECT_FALSE(hasItem(danSees, "End group…")) << danSees.dump();
    EXPECT_FALSE(hasItem(danSees, "Invite a friend")) << danSees.dump();

    // Cai ends the group, confirming the question; Dan and Eve see it gone.
    EXPECT_EQ(cai.ask("menu End group…").value("ok", false), true);
    const json question =
        cai.until([](const json& s) { return row(s["dialogs"], "text", "End this shared pasture?"); }, 20s);
    ASSERT_NE(row(question["dialogs"], "text", "End this shared pasture?"), nullptr) << question.dump();
    EXPECT_EQ(cai.ask("press End It").value("ok", false), true);
    const json caiAlone = cai.until([](const json& s) { return !s.value("inPasture", true); });
    EXPECT_FALSE(caiAlone.value("inPasture", true)) << caiAlone.dump();
    for (Friend* member : {&dan, &eve}) {
        const json gone = member->until([](const json& s) {
            return !s.value("inPasture", true) && s.value("friends", json::array()).empty();
        });
        EXPECT_FALSE(gone.value("inPasture", true)) << member->name << " " << gone.dump();
        EXPECT_EQ(gone.value("problem", ""), "This shared pasture is gone") << member->name << " " << gone.dump();
    }
}

} // namespace
} // namespace fernlow::testing
