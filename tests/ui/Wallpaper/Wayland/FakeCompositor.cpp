/*
 * Runs a libwayland server on a UNIX socket in a fresh temporary folder. Once the constructor has
 * started the event loop's thread, the display is touched from that thread alone: addOutput and
 * removeOutput hand it closures through a locked queue, wake it by an eventfd and block until
 * theirs has run. The destructor joins the thread before it tears the display down.
 */
#include "ui/Wallpaper/Wayland/FakeCompositor.h"

#include <wayland-server.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace fernlow::wallpaper::testing {

// Shared by the loop thread and the callers. The mutex guards tasks; stopping is atomic because
// the loop reads it without the lock; outputs is touched by tasks on the loop thread only.
struct FakeCompositor::State {
    wl_display* display = nullptr;
    int wake = -1;
    std::thread thread;
    std::atomic<bool> stopping{false};
    std::mutex mutex;
    std::condition_variable done;
    std::vector<std::function<void()>> tasks;
    std::map<std::string, std::pair<wl_global*, std::unique_ptr<Output>>> outputs;

    // Called when a client binds the global; data is the Output kept in the outputs map. The bound
    // version decides what may be sent: version 1 gets geometry and mode alone, version 2 also
    // scale and done, version 4 the name too.
    static void bindOutput(wl_client* client, void* data, std::uint32_t version, std::uint32_t id) {
        const auto& output = *static_cast<const Output*>(data);
        wl_resource* resource = wl_resource_create(client, &wl_output_interface, static_cast<int>(version), id);
        if (!resource) {
            wl_client_post_no_memory(client);
            return;
        }
        // Requests are only release, which destroys the resource.
        static const struct wl_output_interface requests = {
            .release = [](wl_client*, wl_resource* self) { wl_resource_destroy(self); },
        };
        // No user data is set: the resource holds no pointer to the Output, so a client may keep
        // it after removeOutput has freed that.
        wl_resource_set_implementation(resource, &requests, nullptr, nullptr);
        wl_output_send_geometry(resource, output.x, output.y, 0, 0, WL_OUTPUT_SUBPIXEL_UNKNOWN, "fake", "fake",
                                WL_OUTPUT_TRANSFORM_NORMAL);
        wl_output_send_mode(resource, WL_OUTPUT_MODE_CURRENT | WL_OUTPUT_MODE_PREFERRED, output.pixelWidth,
                            output.pixelHeight, 60000);
        if (version >= WL_OUTPUT_SCALE_SINCE_VERSION) wl_output_send_scale(resource, output.scale);
        if (version >= WL_OUTPUT_NAME_SINCE_VERSION) wl_output_send_name(resource, output.name.c_str());
        if (version >= WL_OUTPUT_DONE_SINCE_VERSION) wl_output_send_done(resource);
    }
};

FakeCompositor::FakeCompositor() : state_(std::make_unique<State>()) {
    char pattern[] = "/tmp/fernlow-wayland-XXXXXX";
    if (!::mkdtemp(pattern)) return;
    folder_ = pattern;
    const std::string path = folder_ + "/wayland-test";
    int listening = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (listening < 0 || ::bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listening, 8) != 0) {
        if (listening >= 0) ::close(listening);
        return;
    }
    state_->display = wl_display_create();
    if (wl_display_add_socket_fd(state_->display, listening) != 0) {
        ::close(listening);
        return;
    }
    state_->wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    State* state = state_.get();
    wl_event_loop_add_fd(
        wl_display_get_event_loop(state->display), state->wake, WL_EVENT_READABLE,
        [](int fd, std::uint32_t, void* data) {
            auto* state = static_cast<State*>(data);
            // Reading resets the eventfd's counter to 0. Three writes before it arrive as one
            // wake-up with count 3, hence the whole queue is taken below, not one task.
            std::uint64_t count = 0;
            (void)!::read(fd, &count, sizeof count);
            std::vector<std::function<void()>> tasks;
            {
                // Held for the swap only, so others can queue while tasks run; a task pushed after
                // the swap brings its own write, which wakes the loop again.
                std::lock_guard lock(state->mutex);
                tasks.swap(state->tasks);
            }
            for (auto& task : tasks) task();
            // Flushed before the waiters are told, so the change is on its way to clients when
            // addOutput or removeOutput returns.
            wl_display_flush_clients(state->display);
            // Taken so that no waiter is between its check and its wait when told.
            { std::lock_guard lock(state->mutex); }
            state->done.notify_all();
            return 0;
        },
        state);
    state->thread = std::thread([state] {
        wl_event_loop* loop = wl_display_get_event_loop(state->display);
        while (!state->stopping) {
            wl_event_loop_dispatch(loop, 50);
            wl_display_flush_clients(state->display);
        }
    });
    // Set last: a non-empty path means that the socket listens and the thread runs.
    socket_ = path;
}

FakeCompositor::~FakeCompositor() {
    if (state_->thread.joinable()) {
        state_->stopping = true;
        std::uint64_t one = 1;
        (void)!::write(state_->wake, &one, sizeof one);
        state_->thread.join();
    }
    if (state_->display) {
        wl_display_destroy_clients(state_->display);
        wl_display_destroy(state_->display);
    }
    if (state_->wake >= 0) ::close(state_->wake);
    if (!folder_.empty()) {
        std::error_code error;
        std::filesystem::remove_all(folder_, error);
    }
}

// Needs the running thread, so call it only when socket() is not empty, and never from within a
// task: the loop would wait for itself. The task may refer to finished on this stack because the
// wait outlasts it.
void FakeCompositor::onThread(std::function<void()> task) {
    bool finished = false;
    std::unique_lock lock(state_->mutex);
    state_->tasks.push_back([&finished, task = std::move(task)] {
        task();
        finished = true;
    });
    std::uint64_t one = 1;
    (void)!::write(state_->wake, &one, sizeof one);
    state_->done.wait(lock, [&finished] { return finished; });
}

void FakeCompositor::addOutput(const Output& output) {
    State* state = state_.get();
    onThread([state, output] {
        // On the heap, so the address given to the global stays the same when the pointer moves
        // into the map.
        auto held = std::make_unique<Output>(output);
        wl_global* global = wl_global_create(state->display, &wl_output_interface, 4, held.get(), &State::bindOutput);
        state->outputs[output.name] = {global, std::move(held)};
    });
}

void FakeCompositor::removeOutput(const std::string& name) {
    State* state = state_.get();
    onThread([state, name] {
        auto found = state->outputs.find(name);
        if (found == state->outputs.end()) return;
        // The global goes before the Output that its bind callback reads.
        wl_global_destroy(found->second.first);
        state->outputs.erase(found);
    });
}

} // namespace fernlow::wallpaper::testing
