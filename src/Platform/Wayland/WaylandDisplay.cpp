/*
 * Connects to a Wayland compositor, binds the interfaces it announces and turns their events into
 * descriptions of outputs and toplevels and into per-surface pointer, keyboard and drop callbacks.
 * connect() creates the State, whose registry listener binds globals as they are named; later
 * events reach the static listener tables with a State, OutputState or ToplevelState as their
 * data. Descriptions gather in a pending copy and become current on a closing event, so outputs()
 * and toplevels() do not show half an update. Listeners run inside dispatch() and roundtrip(),
 * which then compare the outputs with the last published list and call the change callback if they
 * differ. Once lost_ is set, flush(), dispatch() and roundtrip() return false at once.
 */
#include "Platform/Wayland/WaylandDisplay.h"

#include "xdg-output-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"
#include "wlr-foreign-toplevel-management-unstable-v1-client-protocol.h"
#include "Platform/Wayland/LayerShellProtocol.h"
#include "Platform/Wayland/WaylandCursors.h"
#include "Platform/Wayland/WaylandDropTarget.h"
#include "Platform/Wayland/WaylandKeyboard.h"

#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <chrono>
#include <thread>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace fernlow::platform {

namespace {

// What the hosting understands of each interface; a newer compositor's higher versions are not bound.
constexpr std::uint32_t outputVersion = 4;
constexpr std::uint32_t xdgOutputVersion = 3;
constexpr std::uint32_t compositorVersion = 4;
// The fifth brings the pointer's frame event; later ones only add scroll detail the hosting does not read.
constexpr std::uint32_t seatVersion = 5;
constexpr std::uint32_t windowManagerVersion = 2;
constexpr std::uint32_t layerShellVersion = 4;
// The second brings the full-screen state; the third only a parent.
constexpr std::uint32_t toplevelManagerVersion = 3;
// The third brings drag actions and the finishing of a drop.
constexpr std::uint32_t dataDeviceManagerVersion = 3;

} // namespace

// Holds the bound objects and the routing tables. Listeners keep raw pointers to this object and
// to its OutputState and ToplevelState entries, which is why the vectors hold unique_ptrs: a
// vector may grow and move its elements without moving what the listeners point to.
struct WaylandDisplay::State {
    struct OutputState {
        State* owner = nullptr;
        std::uint32_t global = 0;
        std::uint32_t version = 0;
        wl_output* output = nullptr;
        zxdg_output_v1* xdg = nullptr;
        // As the events left them; published once wl_output (and xdg-output, where bound) said done.
        WaylandDisplay::Output pending;
        // Lets xdg-output's done publish before wl_output's own done has come, as long as a
        // current mode is known.
        bool modeSeen = false;
        // Cleared again when an xdg-output is attached, so ready() is false from then until a
        // logical size arrives.
        bool logicalSizeSeen = false;
        bool done = false;
        WaylandDisplay::Output current;

        // Decides whether outputs() lists this output. One that was already described drops out of
        // the list while a newly attached xdg-output still owes its logical size.
        bool ready() const { return done && (!xdg || logicalSizeSeen); }
        // Makes the pending description the current one; without xdg-output the logical size is the mode's in
        // points.
        void publish() {
            // Copies rather than moves, since later events send only what changed and build on
            // pending. Without a logical size, a mode of 3840x2160 at scale 2 becomes 1920x1080;
            // the division truncates, and the output's rotation is not taken into account.
            current = pending;
            if (!xdg || !logicalSizeSeen) {
                const std::int32_t scale = std::max<std::int32_t>(1, pending.scale);
                current.width = pending.pixelWidth / scale;
                current.height = pending.pixelHeight / scale;
            }
            done = true;
        }
        // The xdg-output goes first because it was made from the wl_output. Release is a request
        // that tells the compositor, but exists only from a certain version on; below it, destroy
        // merely frees the client's side. The version tested is the bound one, not the one
        // announced.
        ~OutputState() {
            if (xdg) zxdg_output_v1_destroy(xdg);
            if (output) {
                if (version >= WL_OUTPUT_RELEASE_SINCE_VERSION) wl_output_release(output);
                else wl_output_destroy(output);
            }
        }
    };

    // One window as the compositor's toplevel manager reports it, with its own pending and current
    // copies that the done event brings together.
    struct ToplevelState {
        State* owner = nullptr;
        zwlr_foreign_toplevel_handle_v1* handle = nullptr;
        WaylandDisplay::Toplevel pending;
        WaylandDisplay::Toplevel current;
        // These pointers are only compared, not followed, so an entry may outlast the wl_output it
        // names.
        std::vector<wl_output*> pendingOutputs;
        std::vector<wl_output*> currentOutputs;
        // Destroying the handle here means that removing an entry from the toplevels vector is all
        // it takes to stop its events.
        ~ToplevelState() {
            if (handle) zwlr_foreign_toplevel_handle_v1_destroy(handle);
        }
    };

    // Needed to construct WaylandCursors; showCursor() does nothing while it is null.
    WaylandDisplay* owner = nullptr;
    wl_registry* registry = nullptr;
    wl_compositor* compositor = nullptr;
    wl_subcompositor* subcompositor = nullptr;
    wl_shm* shm = nullptr;
    zwlr_layer_shell_v1* layerShell = nullptr;
    zwlr_foreign_toplevel_manager_v1* toplevelManager = nullptr;
    std::vector<std::unique_ptr<ToplevelState>> toplevels;
    xdg_wm_base* windowManager = nullptr;
    wl_seat* seat = nullptr;
    wl_pointer* pointer = nullptr;
    // The surface the pointer is over, and where its events go.
    wl_surface* pointerSurface = nullptr;
    std::map<wl_surface*, WaylandDisplay::PointerHandler> pointerHandlers;
    // The serial of the pointer's last entry, which a cursor is set with, and the cursor of each surface.
    std::uint32_t enterSerial = 0;
    // A surface without an entry gets the arrow. Entries stay when the pointer leaves, so a routed
    // surface gets its cursor back on the next entry.
    std::map<wl_surface*, WaylandCursor> cursors;
    std::unique_ptr<WaylandCursors> cursorShow;
    // Exists only while the seat reports a keyboard, so users of it check for null.
    std::unique_ptr<WaylandKeyboard> keyboard;
    std::map<wl_surface*, WaylandDisplay::KeyboardHandler> keyboardHandlers;
    wl_data_device_manager* dataDeviceManager = nullptr;
    std::unique_ptr<WaylandDropTarget> drops;
    // A copy of each drop route, kept because routes may be set before the WaylandDropTarget
    // exists; watchDrops() then hands them over.
    struct DropRoute {
        WaylandDisplay::DropHandler handler;
        std::set<std::string> wanted;
    };
    std::map<wl_surface*, DropRoute> dropRoutes;

    // Drags can be watched once both the seat and the manager of drags are known, in whichever order they came.
    void watchDrops() {
        // Called after either of the two is bound. The first call that finds both creates the
        // target, and later calls return because drops is set.
        if (drops || !seat || !dataDeviceManager) return;
        drops = std::make_unique<WaylandDropTarget>(dataDeviceManager, seat);
        for (const auto& [surface, route] : dropRoutes) drops->route(surface, route.handler, route.wanted);
    }
    // The pointer's place within the surface at its last enter or motion, reused for button
    // events.
    double lastX = 0;
    double lastY = 0;
    zxdg_output_manager_v1* xdgManager = nullptr;
    std::uint32_t xdgManagerGlobal = 0;
    std::vector<WaylandDisplay::Global> globals;
    std::vector<std::unique_ptr<OutputState>> outputs;
    // The list notifyIfChanged() last reported, against which the next one is compared.
    std::vector<WaylandDisplay::Output> published;

    // Objects go before those they were made from: toplevel handles before their manager,
    // keyboard, drop target and pointer before the seat, the cursor surface and pictures before
    // the compositor and shm, outputs before the xdg-output manager. This needs the connection
    // still open, because several of these calls send requests.
    ~State() {
        toplevels.clear();
        keyboard.reset();
        drops.reset();
        if (dataDeviceManager) wl_data_device_manager_destroy(dataDeviceManager);
        cursorShow.reset();
        if (toplevelManager) zwlr_foreign_toplevel_manager_v1_destroy(toplevelManager);
        if (layerShell) {
            // The destroy request came in a later version of the protocol. Sending it to an object
            // bound at a lower version would be a protocol error, so there only the local proxy is
            // freed.
            if (zwlr_layer_shell_v1_get_version(layerShell) >= ZWLR_LAYER_SHELL_V1_DESTROY_SINCE_VERSION)
                zwlr_layer_shell_v1_destroy(layerShell);
            else wl_proxy_destroy(reinterpret_cast<wl_proxy*>(layerShell));
        }
        outputs.clear();
        if (pointer) {
            if (wl_pointer_get_version(pointer) >= WL_POINTER_RELEASE_SINCE_VERSION) wl_pointer_release(pointer);
            else wl_pointer_destroy(pointer);
        }
        if (seat) {
            if (wl_seat_get_version(seat) >= WL_SEAT_RELEASE_SINCE_VERSION) wl_seat_release(seat);
            else wl_seat_destroy(seat);
        }
        if (windowManager) xdg_wm_base_destroy(windowManager);
        if (shm) wl_shm_destroy(shm);
        if (subcompositor) wl_subcompositor_destroy(subcompositor);
        if (compositor) wl_compositor_destroy(compositor);
        if (xdgManager) zxdg_output_manager_v1_destroy(xdgManager);
        if (registry) wl_registry_destroy(registry);
    }

    void watchXdg(OutputState& output);
    void addOutput(std::uint32_t name, std::uint32_t version);

    // Applies the cursor of the surface under the pointer. It is used both on entry and when
    // setCursor() changes that surface's cursor, and both rely on enterSerial belonging to the
    // latest entry, since the compositor ignores a cursor set with an outdated serial.
    void showCursor() {
        if (!pointer || !pointerSurface || !owner) return;
        if (!cursorShow) cursorShow = std::make_unique<WaylandCursors>(*owner);
        auto found = cursors.find(pointerSurface);
        cursorShow->show(pointer, enterSerial, found == cursors.end() ? WaylandCursor::arrow() : found->second);
    }

    // Delivers to the surface in pointerSurface, so that field must be set before an enter event
    // is passed on and cleared only after a leave. Events for a surface without a handler are
    // dropped.
    void pointerEvent(WaylandPointerEvent event) {
        if (!pointerSurface) return;
        auto handler = pointerHandlers.find(pointerSurface);
        if (handler == pointerHandlers.end() || !handler->second) return;
        // The handler may route anew while it runs.
        auto call = handler->second;
        call(event);
    }

    static const wl_registry_listener registryListener;
    static const zwlr_foreign_toplevel_manager_v1_listener toplevelManagerListener;
    static const zwlr_foreign_toplevel_handle_v1_listener toplevelListener;
    static const wl_seat_listener seatListener;
    static const wl_pointer_listener pointerListener;
    static const xdg_wm_base_listener windowManagerListener;
    static const wl_output_listener outputListener;
    static const zxdg_output_v1_listener xdgOutputListener;
};

// The data pointer is an OutputState, whose destructor destroys the proxy, so no event can reach
// an entry that is gone.
const wl_output_listener WaylandDisplay::State::outputListener = {
    .geometry = [](void* data, wl_output*, std::int32_t x, std::int32_t y, std::int32_t, std::int32_t, std::int32_t,
                   const char*, const char*, std::int32_t) {
        auto* output = static_cast<OutputState*>(data);
        // The compositor's position of the output; xdg-output's logical position replaces it where offered.
        if (!output->xdg) {
            output->pending.x = x;
            output->pending.y = y;
        }
    },
    .mode = [](void* data, wl_output*, std::uint32_t flags, std::int32_t width, std::int32_t height, std::int32_t) {
        auto* output = static_cast<OutputState*>(data);
        // A compositor may list several modes; only the one flagged as current describes the
        // output.
        if (!(flags & WL_OUTPUT_MODE_CURRENT)) return;
        output->pending.pixelWidth = width;
        output->pending.pixelHeight = height;
        output->modeSeen = true;
        // A first-version output sends no done: its current mode ends its description.
        if (output->version < WL_OUTPUT_DONE_SINCE_VERSION) output->publish();
    },
    .done = [](void* data, wl_output*) { static_cast<OutputState*>(data)->publish(); },
    .scale = [](void* data, wl_output*, std::int32_t factor) {
        // A factor of zero or less is stored as 1, so the pending scale stays usable as a divisor.
        static_cast<OutputState*>(data)->pending.scale = std::max<std::int32_t>(1, factor);
    },
    .name = [](void* data, wl_output*, const char* name) {
        auto* output = static_cast<OutputState*>(data);
        // Taken only while no name is known, whereas xdg-output's name overwrites whatever is
        // there. The xdg-output name therefore wins in whichever order the two arrive.
        if (name && output->pending.name.empty()) output->pending.name = name;
    },
    .description = [](void* data, wl_output*, const char* description) {
        if (description) static_cast<OutputState*>(data)->pending.description = description;
    },
};

const zxdg_output_v1_listener WaylandDisplay::State::xdgOutputListener = {
    .logical_position = [](void* data, zxdg_output_v1*, std::int32_t x, std::int32_t y) {
        auto* output = static_cast<OutputState*>(data);
        output->pending.x = x;
        output->pending.y = y;
    },
    .logical_size = [](void* data, zxdg_output_v1*, std::int32_t width, std::int32_t height) {
        auto* output = static_cast<OutputState*>(data);
        // Logical size is in points, already scaled by the compositor. Negative values become 0.
        output->pending.width = std::max<std::int32_t>(0, width);
        output->pending.height = std::max<std::int32_t>(0, height);
        output->logicalSizeSeen = true;
    },
    // Sent by the first two versions only; from the third on, wl_output's done ends a description.
    .done = [](void* data, zxdg_output_v1*) {
        auto* output = static_cast<OutputState*>(data);
        // Without a current mode yet, publishing would present an output with no pixel size, so
        // the description waits for wl_output's own done.
        if (output->done || output->modeSeen) output->publish();
    },
    .name = [](void* data, zxdg_output_v1*, const char* name) {
        if (name) static_cast<OutputState*>(data)->pending.name = name;
    },
    .description = [](void* data, zxdg_output_v1*, const char* description) {
        if (description) static_cast<OutputState*>(data)->pending.description = description;
    },
};

// A client that leaves pings unanswered may be treated by the compositor as hanging. Answers go
// out only when dispatch() runs, so long pauses between calls delay them.
const xdg_wm_base_listener WaylandDisplay::State::windowManagerListener = {
    .ping = [](void*, xdg_wm_base* base, std::uint32_t serial) { xdg_wm_base_pong(base, serial); },
};

// Positions arrive in 24.8 fixed point relative to the surface: a raw value of 2688 is 2688 / 256
// = 10.5.
const wl_pointer_listener WaylandDisplay::State::pointerListener = {
    .enter = [](void* data, wl_pointer*, std::uint32_t serial, wl_surface* surface, wl_fixed_t x, wl_fixed_t y) {
        auto* state = static_cast<State*>(data);
        // Surface and serial are stored first because both showCursor() and pointerEvent() read
        // them.
        state->pointerSurface = surface;
        state->enterSerial = serial;
        // Only surfaces the program routes are its own to dress; another connection's never enter here anyway.
        if (state->pointerHandlers.count(surface)) state->showCursor();
        state->lastX = wl_fixed_to_double(x);
        state->lastY = wl_fixed_to_double(y);
        state->pointerEvent({WaylandPointerEvent::Kind::enter, state->lastX, state->lastY, 0, 0, serial});
    },
    .leave = [](void* data, wl_pointer*, std::uint32_t, wl_surface*) {
        auto* state = static_cast<State*>(data);
        // Sent while pointerSurface is still set, since the handler is looked up by it; clearing
        // first would lose the event. A leave carries no position, so the coordinates are zero.
        state->pointerEvent({WaylandPointerEvent::Kind::leave, 0, 0, 0, 0, 0});
        state->pointerSurface = nullptr;
    },
    .motion = [](void* data, wl_pointer*, std::uint32_t time, wl_fixed_t x, wl_fixed_t y) {
        auto* state = static_cast<State*>(data);
        state->lastX = wl_fixed_to_double(x);
        state->lastY = wl_fixed_to_double(y);
        state->pointerEvent({WaylandPointerEvent::Kind::motion, state->lastX, state->lastY, 0, time, 0});
    },
    .button = [](void* data, wl_pointer*, std::uint32_t serial, std::uint32_t time, std::uint32_t button,
                 std::uint32_t pressed) {
        // The serial is passed on because requests such as an interactive move or a popup grab
        // must name the press that caused them.
        auto* state = static_cast<State*>(data);
        // Presses carry no place: the last motion's is where they happen.
        state->pointerEvent({pressed == WL_POINTER_BUTTON_STATE_PRESSED ? WaylandPointerEvent::Kind::press
                                                                        : WaylandPointerEvent::Kind::release,
                             state->lastX, state->lastY, button, time, serial});
    },
    .axis = [](void*, wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t) {},
    .frame = [](void*, wl_pointer*) {},
    .axis_source = [](void*, wl_pointer*, std::uint32_t) {},
    .axis_stop = [](void*, wl_pointer*, std::uint32_t, std::uint32_t) {},
    .axis_discrete = [](void*, wl_pointer*, std::uint32_t, std::int32_t) {},
    .axis_value120 = [](void*, wl_pointer*, std::uint32_t, std::int32_t) {},
};

// The capabilities event comes again whenever devices are added or removed, with the full set each
// time. Comparing it with what already exists keeps a repeated event from creating a second
// pointer or keyboard.
const wl_seat_listener WaylandDisplay::State::seatListener = {
    .capabilities = [](void* data, wl_seat* seat, std::uint32_t capabilities) {
        auto* state = static_cast<State*>(data);
        const bool hasPointer = capabilities & WL_SEAT_CAPABILITY_POINTER;
        if (hasPointer && !state->pointer) {
            state->pointer = wl_seat_get_pointer(seat);
            wl_pointer_add_listener(state->pointer, &pointerListener, state);
        } else if (!hasPointer && state->pointer) {
            // Clearing pointerSurface along with the pointer makes later cursor and event calls do
            // nothing until a new pointer enters a surface. The handler gets no leave event in
            // this case.
            if (wl_pointer_get_version(state->pointer) >= WL_POINTER_RELEASE_SINCE_VERSION)
                wl_pointer_release(state->pointer);
            else wl_pointer_destroy(state->pointer);
            state->pointer = nullptr;
            state->pointerSurface = nullptr;
        }
        const bool hasKeyboard = capabilities & WL_SEAT_CAPABILITY_KEYBOARD;
        if (hasKeyboard && !state->keyboard) {
            // The callback keeps a raw State pointer, which holds because the State owns the
            // keyboard and resets it in its destructor. Keys for a focus without a handler are
            // dropped.
            state->keyboard = std::make_unique<WaylandKeyboard>(seat, [state](wl_surface* focus, const WaylandKeyEvent& event) {
                auto handler = state->keyboardHandlers.find(focus);
                if (handler == state->keyboardHandlers.end() || !handler->second) return;
                // The handler may route anew while it runs.
                auto call = handler->second;
                call(event);
            });
        }
        else if (!hasKeyboard) state->keyboard.reset();
    },
    .name = [](void*, wl_seat*, const char*) {},
};

const zwlr_foreign_toplevel_handle_v1_listener WaylandDisplay::State::toplevelListener = {
    .title = [](void* data, zwlr_foreign_toplevel_handle_v1*, const char* title) {
        if (title) static_cast<ToplevelState*>(data)->pending.title = title;
    },
    .app_id = [](void* data, zwlr_foreign_toplevel_handle_v1*, const char* appId) {
        if (appId) static_cast<ToplevelState*>(data)->pending.appId = appId;
    },
    .output_enter = [](void* data, zwlr_foreign_toplevel_handle_v1*, wl_output* output) {
        auto* toplevel = static_cast<ToplevelState*>(data);
        // Keeps each output once, so that toplevels() does not list the same one twice.
        if (std::find(toplevel->pendingOutputs.begin(), toplevel->pendingOutputs.end(), output) ==
            toplevel->pendingOutputs.end())
            toplevel->pendingOutputs.push_back(output);
    },
    .output_leave = [](void* data, zwlr_foreign_toplevel_handle_v1*, wl_output* output) {
        std::erase(static_cast<ToplevelState*>(data)->pendingOutputs, output);
    },
    .state = [](void* data, zwlr_foreign_toplevel_handle_v1*, wl_array* states) {
        auto* toplevel = static_cast<ToplevelState*>(data);
        // The event carries the complete set of states, so all flags are cleared first. A window
        // that was maximized and now sends only "activated" ends up with maximized false.
        toplevel->pending.maximized = toplevel->pending.minimized = false;
        toplevel->pending.activated = toplevel->pending.fullscreen = false;
        const auto* entries = static_cast<const std::uint32_t*>(states->data);
        // The array's size is in bytes: 8 bytes hold two entries. Values the switch does not know
        // are skipped.
        for (std::size_t i = 0; i < states->size / sizeof(std::uint32_t); ++i) {
            switch (entries[i]) {
            case ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_MAXIMIZED: toplevel->pending.maximized = true; break;
            case ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_MINIMIZED: toplevel->pending.minimized = true; break;
            case ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED: toplevel->pending.activated = true; break;
            case ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_FULLSCREEN: toplevel->pending.fullscreen = true; break;
            default: break;
            }
        }
    },
    .done = [](void* data, zwlr_foreign_toplevel_handle_v1*) {
        auto* toplevel = static_cast<ToplevelState*>(data);
        // Copies, leaving pending as the base for the next batch, which sends only the changed
        // parts.
        toplevel->current = toplevel->pending;
        toplevel->currentOutputs = toplevel->pendingOutputs;
    },
    .closed = [](void* data, zwlr_foreign_toplevel_handle_v1*) {
        auto* toplevel = static_cast<ToplevelState*>(data);
        // Erasing the entry destroys the ToplevelState and, through its destructor, the handle.
        // The toplevel pointer dangles afterwards, so nothing may use it below this statement.
        std::erase_if(toplevel->owner->toplevels,
                      [toplevel](const std::unique_ptr<ToplevelState>& held) { return held.get() == toplevel; });
    },
    .parent = [](void*, zwlr_foreign_toplevel_handle_v1*, zwlr_foreign_toplevel_handle_v1*) {},
};

const zwlr_foreign_toplevel_manager_v1_listener WaylandDisplay::State::toplevelManagerListener = {
    .toplevel = [](void* data, zwlr_foreign_toplevel_manager_v1*, zwlr_foreign_toplevel_handle_v1* handle) {
        auto* state = static_cast<State*>(data);
        auto toplevel = std::make_unique<ToplevelState>();
        toplevel->owner = state;
        toplevel->handle = handle;
        // The listener is attached before control returns to the dispatcher, because the window's
        // first events may already be queued behind this one. The address given stays valid when
        // the unique_ptr moves into the vector.
        zwlr_foreign_toplevel_handle_v1_add_listener(handle, &toplevelListener, toplevel.get());
        state->toplevels.push_back(std::move(toplevel));
    },
    .finished = [](void* data, zwlr_foreign_toplevel_manager_v1* manager) {
        auto* state = static_cast<State*>(data);
        // Setting the pointer to null keeps ~State() from destroying the manager twice and lets a
        // manager announced later be bound. Toplevels already known stay until their own closed
        // event.
        if (state->toplevelManager == manager) {
            zwlr_foreign_toplevel_manager_v1_destroy(manager);
            state->toplevelManager = nullptr;
        }
    },
};

// Called for a new output and again for all outputs when the manager is bound, so either may be
// announced first. The call that finds no manager yet, or an xdg-output already attached, does
// nothing.
void WaylandDisplay::State::watchXdg(OutputState& output) {
    if (!xdgManager || output.xdg) return;
    output.xdg = zxdg_output_manager_v1_get_xdg_output(xdgManager, output.output);
    zxdg_output_v1_add_listener(output.xdg, &xdgOutputListener, &output);
    // A described output waits for its logical size before it is described anew.
    output.logicalSizeSeen = false;
}

void WaylandDisplay::State::addOutput(std::uint32_t name, std::uint32_t version) {
    auto output = std::make_unique<OutputState>();
    output->owner = this;
    output->global = name;
    // Binding above the announced version is a protocol error, and above outputVersion events
    // could come that this listener does not handle. With 2 announced and 4 understood, 2 is
    // bound.
    output->version = std::min(version, outputVersion);
    output->pending.global = name;
    output->output = static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface, output->version));
    wl_output_add_listener(output->output, &outputListener, output.get());
    watchXdg(*output);
    outputs.push_back(std::move(output));
}

// Outputs are bound each time one is announced; of the other interfaces handled here, only the
// first is bound, and its null check skips further ones.
const wl_registry_listener WaylandDisplay::State::registryListener = {
    .global = [](void* data, wl_registry*, std::uint32_t name, const char* interface, std::uint32_t version) {
        auto* state = static_cast<State*>(data);
        if (!interface) return;
        // Recorded before any test, so offers() and globals() also know interfaces that are not
        // bound here.
        state->globals.push_back({name, interface, version});
        if (std::strcmp(interface, wl_output_interface.name) == 0) {
            state->addOutput(name, version);
        } else if (std::strcmp(interface, zwlr_layer_shell_v1_interface.name) == 0 && !state->layerShell) {
            state->layerShell = static_cast<zwlr_layer_shell_v1*>(wl_registry_bind(
                state->registry, name, &zwlr_layer_shell_v1_interface, std::min(version, layerShellVersion)));
        } else if (std::strcmp(interface, zwlr_foreign_toplevel_manager_v1_interface.name) == 0 &&
                   !state->toplevelManager) {
            state->toplevelManager = static_cast<zwlr_foreign_toplevel_manager_v1*>(
                wl_registry_bind(state->registry, name, &zwlr_foreign_toplevel_manager_v1_interface,
                                 std::min(version, toplevelManagerVersion)));
            zwlr_foreign_toplevel_manager_v1_add_listener(state->toplevelManager, &toplevelManagerListener, state);
        } else if (std::strcmp(interface, wl_shm_interface.name) == 0 && !state->shm) {
            state->shm = static_cast<wl_shm*>(wl_registry_bind(state->registry, name, &wl_shm_interface, 1));
        } else if (std::strcmp(interface, wl_compositor_interface.name) == 0 && !state->compositor) {
            state->compositor = static_cast<wl_compositor*>(wl_registry_bind(
                state->registry, name, &wl_compositor_interface, std::min(version, compositorVersion)));
        } else if (std::strcmp(interface, wl_subcompositor_interface.name) == 0 && !state->subcompositor) {
            state->subcompositor = static_cast<wl_subcompositor*>(
                wl_registry_bind(state->registry, name, &wl_subcompositor_interface, 1));
        } else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0 && !state->windowManager) {
            state->windowManager = static_cast<xdg_wm_base*>(wl_registry_bind(
                state->registry, name, &xdg_wm_base_interface, std::min(version, windowManagerVersion)));
            xdg_wm_base_add_listener(state->windowManager, &windowManagerListener, state);
        } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && !state->seat) {
            // The first seat is the user's; a second one (a remote desktop's, say) is not followed.
            state->seat = static_cast<wl_seat*>(
                wl_registry_bind(state->registry, name, &wl_seat_interface, std::min(version, seatVersion)));
            wl_seat_add_listener(state->seat, &seatListener, state);
            state->watchDrops();
        } else if (std::strcmp(interface, wl_data_device_manager_interface.name) == 0 && !state->dataDeviceManager) {
            state->dataDeviceManager = static_cast<wl_data_device_manager*>(wl_registry_bind(
                state->registry, name, &wl_data_device_manager_interface, std::min(version, dataDeviceManagerVersion)));
            state->watchDrops();
        } else if (std::strcmp(interface, zxdg_output_manager_v1_interface.name) == 0 && !state->xdgManager) {
            state->xdgManagerGlobal = name;
            state->xdgManager = static_cast<zxdg_output_manager_v1*>(wl_registry_bind(
                state->registry, name, &zxdg_output_manager_v1_interface, std::min(version, xdgOutputVersion)));
            // Outputs announced before the manager get their xdg-output now; later ones get it in
            // addOutput().
            for (auto& output : state->outputs) state->watchXdg(*output);
        }
    },
    .global_remove = [](void* data, wl_registry*, std::uint32_t name) {
        // Only outputs are torn down. Other bound objects stay in the State until it is destroyed,
        // though offers() no longer reports their interface.
        auto* state = static_cast<State*>(data);
        std::erase_if(state->globals, [name](const Global& global) { return global.name == name; });
        // Destroys the wl_output as well, so pointers obtained from output() end here. The change
        // callback learns of it when the current dispatch finishes.
        std::erase_if(state->outputs, [name](const std::unique_ptr<OutputState>& output) {
            return output->global == name;
        });
        // Outputs described through a withdrawn manager keep their last description.
        if (name == state->xdgManagerGlobal) state->xdgManagerGlobal = 0;
    },
};

// With an empty socket the library picks the compositor from the environment; the name worked out
// here serves only the error messages. On failure the unique_ptr cleans up whatever was already
// set up.
Result<std::unique_ptr<WaylandDisplay>> WaylandDisplay::connect(const std::string& socket) {
    const char* named = socket.empty() ? std::getenv("WAYLAND_DISPLAY") : socket.c_str();
    const std::string shown = named ? named : "wayland-0";
    std::unique_ptr<WaylandDisplay> display(new WaylandDisplay);
    display->display_ = wl_display_connect(socket.empty() ? nullptr : socket.c_str());
    if (!display->display_) {
        return Error("No Wayland compositor answers at " + shown + ": " + std::strerror(errno));
    }
    display->state_ = std::make_unique<State>();
    display->state_->owner = display.get();
    display->state_->registry = wl_display_get_registry(display->display_);
    wl_registry_add_listener(display->state_->registry, &State::registryListener, display->state_.get());
    // The first round trip lists the globals; the second brings the outputs' descriptions.
    for (int trip = 0; trip < 2; ++trip) {
        // These trips already fill the published list, before a change callback can be set. A
        // callback set later therefore hears only of changes and must read the initial outputs
        // itself.
        if (!display->roundtrip()) return Error("The Wayland compositor at " + shown + " closed the connection");
    }
    return display;
}

// Probes the socket directly, without an existing connection, until it is missing or refuses, or
// until the wait in seconds has passed. It returns true as soon as that happens and false if the
// compositor still answers at the deadline.
bool WaylandDisplay::compositorGone(const std::string& socket, double wait) {
    std::string path = socket;
    if (path.empty()) {
        const char* named = std::getenv("WAYLAND_DISPLAY");
        path = named && *named ? named : "wayland-0";
    }
    // The path cannot be empty here, so front() is valid. A bare name lies in the runtime
    // directory: "wayland-1" with /run/user/1000 becomes /run/user/1000/wayland-1. Without that
    // directory there is nothing to probe, which counts as gone.
    if (path.front() != '/') {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        if (!runtime || !*runtime) return true;
        path = std::string(runtime) + "/" + path;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The comparison leaves room for the terminating zero: with Linux's 108-byte field, a path of
    // 107 characters fits and one of 108 does not.
    if (path.size() >= sizeof address.sun_path) return true;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(wait);
    while (true) {
        // Non-blocking, so a full connection queue returns an error at once instead of stalling;
        // that error is not among the two that mean gone. Failing to create a socket at all says
        // nothing about the compositor, so it does not count as gone either.
        const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (probe < 0) return false;
        const int connected = ::connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        // Saved before close(), which may overwrite errno.
        const int error = errno;
        ::close(probe);
        // A listening socket takes the connection (or queues it) whether or not its owner dispatches.
        const bool gone = connected != 0 && (error == ENOENT || error == ECONNREFUSED);
        if (gone) return true;
        // Tested after the probe, so even a wait of 0 makes one attempt. A wait of 0.1 gives about
        // six, 20 ms apart.
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

WaylandDisplay::~WaylandDisplay() {
    // The proxies must be destroyed while the connection still exists, so the State goes first.
    // Both members may be null after a failed connect().
    state_.reset();
    if (display_) wl_display_disconnect(display_);
}

bool WaylandDisplay::offers(std::string_view interface) const {
    return std::any_of(state_->globals.begin(), state_->globals.end(),
                       [interface](const Global& global) { return global.interface == interface; });
}

std::vector<WaylandDisplay::Global> WaylandDisplay::globals() const { return state_->globals; }

std::vector<WaylandDisplay::Output> WaylandDisplay::outputs() const {
    std::vector<Output> list;
    for (const auto& output : state_->outputs) {
        if (output->ready()) list.push_back(output->current);
    }
    return list;
}

wl_compositor* WaylandDisplay::compositor() const { return state_->compositor; }
wl_subcompositor* WaylandDisplay::subcompositor() const { return state_->subcompositor; }

xdg_wm_base* WaylandDisplay::windowManager() const { return state_->windowManager; }

wl_shm* WaylandDisplay::shm() const { return state_->shm; }

zwlr_layer_shell_v1* WaylandDisplay::layerShell() const { return state_->layerShell; }

// Unlike outputs(), this also finds an output whose description is not complete yet. The pointer
// lasts until the compositor withdraws the global; an unknown number gives null.
wl_output* WaylandDisplay::output(std::uint32_t global) const {
    for (const auto& output : state_->outputs) {
        if (output->global == global) return output->output;
    }
    return nullptr;
}

// Translates the wl_output pointers into global numbers; an output removed since then matches
// nothing and drops out. A window is listed from its announcement on, so before its first done it
// has only an initial description.
std::vector<WaylandDisplay::Toplevel> WaylandDisplay::toplevels() const {
    std::vector<Toplevel> list;
    for (const auto& toplevel : state_->toplevels) {
        Toplevel described = toplevel->current;
        for (wl_output* shown : toplevel->currentOutputs) {
            for (const auto& output : state_->outputs) {
                if (output->output == shown) described.outputs.push_back(output->global);
            }
        }
        list.push_back(std::move(described));
    }
    return list;
}

void WaylandDisplay::routePointer(wl_surface* surface, PointerHandler handler) {
    if (handler) {
        // If the pointer is already over the surface, the new handler gets the following events
        // but no enter for the entry that has passed.
        state_->pointerHandlers[surface] = std::move(handler);
    } else {
        // Clear the route before destroying the surface, since the tables are keyed by its
        // address. With pointerSurface cleared too, a handler routed again for the same surface
        // hears nothing until the pointer next enters.
        state_->pointerHandlers.erase(surface);
        state_->cursors.erase(surface);
        if (state_->pointerSurface == surface) state_->pointerSurface = nullptr;
    }
}

void WaylandDisplay::routeKeyboard(wl_surface* surface, KeyboardHandler handler) {
    if (handler) {
        state_->keyboardHandlers[surface] = std::move(handler);
    } else {
        state_->keyboardHandlers.erase(surface);
        // The keyboard tracks its own focus, which keyboardFocus() hands out, so it has to be told
        // as well.
        if (state_->keyboard) state_->keyboard->forget(surface);
    }
}

void WaylandDisplay::routeDrops(wl_surface* surface, DropHandler handler, std::set<std::string> wanted) {
    if (handler) {
        // Stored as copies because the originals are moved on below. If no drop target exists yet,
        // this entry is what watchDrops() passes on later.
        state_->dropRoutes[surface] = {handler, wanted};
        if (state_->drops) state_->drops->route(surface, std::move(handler), std::move(wanted));
    } else {
        state_->dropRoutes.erase(surface);
        if (state_->drops) state_->drops->route(surface, nullptr, {});
    }
}

wl_data_device_manager* WaylandDisplay::dataDeviceManager() const { return state_->dataDeviceManager; }

// Null until both the seat and the data device manager have been bound, as the device belongs to
// the drop target.
wl_data_device* WaylandDisplay::dataDevice() const { return state_->drops ? state_->drops->device() : nullptr; }

wl_seat* WaylandDisplay::seat() const { return state_->seat; }

wl_surface* WaylandDisplay::keyboardFocus() const { return state_->keyboard ? state_->keyboard->focus() : nullptr; }

// Stored even when the pointer is elsewhere; the entry is then used when the pointer enters,
// provided the surface has a pointer handler. Over the surface, the change shows at once.
void WaylandDisplay::setCursor(wl_surface* surface, WaylandCursor cursor) {
    state_->cursors[surface] = std::move(cursor);
    if (state_->pointerSurface == surface) state_->showCursor();
}

std::string WaylandDisplay::shownCursor() const {
    return state_->cursorShow ? state_->cursorShow->shown() : std::string();
}

void WaylandDisplay::setOnOutputsChanged(std::function<void()> onChange) { onChange_ = std::move(onChange); }

int WaylandDisplay::fd() const { return wl_display_get_fd(display_); }

bool WaylandDisplay::flush() {
    if (lost_) return false;
    // EAGAIN means the socket's buffer is full: the rest stays queued for the next flush and the
    // connection is intact. Other failures are final, because lost_ is not reset here.
    if (wl_display_flush(display_) < 0 && errno != EAGAIN) lost_ = true;
    if (wl_display_get_error(display_) != 0) lost_ = true;
    return !lost_;
}

bool WaylandDisplay::dispatch() {
    if (lost_) return false;
    // A read can be prepared only when no events are waiting in the queue, so those are dispatched
    // first. Each successful prepare must be followed by a read or a cancel, as the two branches
    // below do.
    while (wl_display_prepare_read(display_) != 0) {
        if (wl_display_dispatch_pending(display_) < 0) {
            lost_ = true;
            return false;
        }
    }
    // Sends what the handlers just requested before looking for answers.
    flush();
    pollfd waiting{wl_display_get_fd(display_), POLLIN, 0};
    // The zero timeout makes this return at once when nothing has arrived; waiting is left to the
    // caller, through fd().
    if (!lost_ && poll(&waiting, 1, 0) > 0 && (waiting.revents & POLLIN)) {
        if (wl_display_read_events(display_) < 0) lost_ = true;
    } else {
        wl_display_cancel_read(display_);
        // A hang-up counts only when there was nothing to read, so events sent just before the
        // compositor closed are still read.
        if (waiting.revents & (POLLHUP | POLLERR)) lost_ = true;
    }
    if (!lost_ && wl_display_dispatch_pending(display_) < 0) lost_ = true;
    if (wl_display_get_error(display_) != 0) lost_ = true;
    // Runs after the whole batch, so several output events lead to a single callback, and also
    // when the connection was lost on the way.
    notifyIfChanged();
    return !lost_;
}

bool WaylandDisplay::roundtrip() {
    if (lost_) return false;
    // Blocks until the compositor has handled all earlier requests, running listeners meanwhile.
    // Handlers can thus be called from inside this function.
    if (wl_display_roundtrip(display_) < 0 || wl_display_get_error(display_) != 0) lost_ = true;
    notifyIfChanged();
    return !lost_;
}

void WaylandDisplay::notifyIfChanged() {
    std::vector<Output> now = outputs();
    // A repeated done that changes nothing ends here. The new list is stored before the callback
    // runs, so a callback that dispatches again is not told of the same change twice.
    if (now == state_->published) return;
    state_->published = std::move(now);
    if (onChange_) {
        // The callback may replace itself.
        auto call = onChange_;
        call();
    }
}

} // namespace fernlow::platform
