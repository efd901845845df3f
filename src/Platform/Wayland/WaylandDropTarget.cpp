/*
 * Turns the seat's drag-and-drop callbacks into WaylandDropEvents for the handler routed to the
 * surface under the drag. An offer is introduced first and its types gathered in offers_; the
 * enter that follows picks the surface, accepts or declines by the route's wanted types and makes
 * the offer current_. Motion, leave and drop work from that state, and send() finds the handler
 * through over_. Offers are destroyed through dropOffer() or, if still held at the end, by the
 * destructor.
 */
#include "Platform/Wayland/WaylandDropTarget.h"

#include <wayland-client.h>

#include <vector>

namespace fernlow::platform {

namespace {

// An offer lists a handful of types; a drag that lists far more is not read further.
constexpr std::size_t typeLimit = 64;
constexpr std::size_t typeLength = 256;

} // namespace

struct WaylandDropTarget::Offer {
    std::vector<std::string> types;
    // The action the compositor settled on for this drop, once told.
    std::uint32_t action = WL_DATA_DEVICE_MANAGER_DND_ACTION_NONE;
};

struct Listeners {
    static const wl_data_offer_listener offer;
    static const wl_data_device_listener device;
};

const wl_data_offer_listener Listeners::offer = {
    .offer = [](void* data, wl_data_offer*, const char* type) {
        auto* offer = static_cast<WaylandDropTarget::Offer*>(data);
        // A type longer than 256 bytes is skipped whole rather than cut, and once 64 are held the
        // rest are ignored, so a wanted type listed after those is not seen.
        if (type && offer->types.size() < typeLimit && std::char_traits<char>::length(type) <= typeLength)
            offer->types.emplace_back(type);
    },
    .source_actions = [](void*, wl_data_offer*, std::uint32_t) {},
    .action = [](void* data, wl_data_offer*, std::uint32_t action) {
        static_cast<WaylandDropTarget::Offer*>(data)->action = action;
    },
};

const wl_data_device_listener Listeners::device = {
    .data_offer = [](void* data, wl_data_device*, wl_data_offer* made) {
        auto* self = static_cast<WaylandDropTarget*>(data);
        auto offer = std::make_unique<WaylandDropTarget::Offer>();
        // The types arrive as events on the new offer, so it must be listened to before any
        // further event is handled. The pointer given to libwayland outlives the move below, since
        // the unique_ptr moves and the Offer does not.
        wl_data_offer_add_listener(made, &Listeners::offer, offer.get());
        self->offers_[made] = std::move(offer);
    },
    .enter = [](void* data, wl_data_device*, std::uint32_t serial, wl_surface* surface, wl_fixed_t x, wl_fixed_t y,
                wl_data_offer* offer) {
        auto* self = static_cast<WaylandDropTarget*>(data);
        if (self->current_ && self->current_ != offer) self->dropOffer(self->current_);
        self->current_ = offer;
        self->over_ = surface;
        self->accepted_ = false;
        self->x_ = wl_fixed_to_double(x);
        self->y_ = wl_fixed_to_double(y);
        auto route = self->routes_.find(surface);
        auto known = offer ? self->offers_.find(offer) : self->offers_.end();
        const std::vector<std::string> types = known == self->offers_.end() ? std::vector<std::string>{}
                                                                             : known->second->types;
        if (offer) {
            // The first type in the offer's own order that the route wants decides. With
            // text/plain and text/uri-list offered and only text/uri-list wanted, the first is
            // passed over and the second accepted with the copy action. With no route or no match,
            // accept gets null and the action is none, which declines the drag.
            const std::string* wanted = nullptr;
            if (route != self->routes_.end()) {
                for (const std::string& type : types) {
                    if (route->second.wanted.count(type)) {
                        wanted = &type;
                        break;
                    }
                }
            }
            wl_data_offer_accept(offer, serial, wanted ? wanted->c_str() : nullptr);
            if (wl_data_offer_get_version(offer) >= WL_DATA_OFFER_SET_ACTIONS_SINCE_VERSION) {
                const std::uint32_t copy = wanted ? WL_DATA_DEVICE_MANAGER_DND_ACTION_COPY
                                                  : WL_DATA_DEVICE_MANAGER_DND_ACTION_NONE;
                wl_data_offer_set_actions(offer, copy, copy);
            }
            self->accepted_ = wanted != nullptr;
        }
        self->send({WaylandDropEvent::Kind::enter, self->x_, self->y_, types});
    },
    .leave = [](void* data, wl_data_device*) {
        auto* self = static_cast<WaylandDropTarget*>(data);
        // Sent while over_ is still set, because send() finds the handler through it. After a drop
        // over_ is already null, so the handler hears no leave.
        self->send({WaylandDropEvent::Kind::leave, self->x_, self->y_, {}});
        if (self->current_) self->dropOffer(self->current_);
        self->current_ = nullptr;
        self->over_ = nullptr;
    },
    .motion = [](void* data, wl_data_device*, std::uint32_t, wl_fixed_t x, wl_fixed_t y) {
        auto* self = static_cast<WaylandDropTarget*>(data);
        self->x_ = wl_fixed_to_double(x);
        self->y_ = wl_fixed_to_double(y);
        self->send({WaylandDropEvent::Kind::motion, self->x_, self->y_, {}});
    },
    .drop = [](void* data, wl_data_device*) {
        auto* self = static_cast<WaylandDropTarget*>(data);
        self->send({WaylandDropEvent::Kind::drop, self->x_, self->y_, {}});
        if (wl_data_offer* offer = self->current_) {
            auto known = self->offers_.find(offer);
            // Finishing is allowed only for a drop accepted with an action; anything else is only let go.
            if (self->accepted_ && known != self->offers_.end() &&
                known->second->action != WL_DATA_DEVICE_MANAGER_DND_ACTION_NONE &&
                wl_data_offer_get_version(offer) >= WL_DATA_OFFER_FINISH_SINCE_VERSION)
                wl_data_offer_finish(offer);
        }
        // The offer is let go with the leave that follows a drop.
        self->over_ = nullptr;
    },
    .selection = [](void* data, wl_data_device*, wl_data_offer* offer) {
        // The clipboard is not the program's business; its offers are let go at once.
        auto* self = static_cast<WaylandDropTarget*>(data);
        // The offer is null when the clipboard is empty. The drag's current offer is spared, as
        // leave and drop still use it.
        if (offer && offer != self->current_) self->dropOffer(offer);
    },
};

WaylandDropTarget::WaylandDropTarget(wl_data_device_manager* manager, wl_seat* seat)
    : device_(wl_data_device_manager_get_data_device(manager, seat)) {
    wl_data_device_add_listener(device_, &Listeners::device, this);
}

WaylandDropTarget::~WaylandDropTarget() {
    for (auto& [offer, state] : offers_) wl_data_offer_destroy(offer);
    offers_.clear();
    if (wl_data_device_get_version(device_) >= WL_DATA_DEVICE_RELEASE_SINCE_VERSION) wl_data_device_release(device_);
    else wl_data_device_destroy(device_);
}

void WaylandDropTarget::route(wl_surface* surface, Handler handler, std::set<std::string> wanted) {
    if (handler) {
        // Acceptance is settled at enter, so wanted types changed during a drag count from the
        // next enter, while a new handler gets the very next event.
        routes_[surface] = {std::move(handler), std::move(wanted)};
    } else {
        routes_.erase(surface);
        // Later motion or drop events then reach no handler for a surface that may be gone.
        // current_ stays, so that leave can still destroy the offer.
        if (over_ == surface) over_ = nullptr;
    }
}

void WaylandDropTarget::send(const WaylandDropEvent& event) {
    if (!over_) return;
    auto route = routes_.find(over_);
    if (route == routes_.end() || !route->second.handler) return;
    // The handler may route anew while it runs.
    auto call = route->second.handler;
    call(event);
}

// Destroys an offer together with its state; one not in offers_ is ignored. current_ is left
// untouched, so a caller that drops the current offer must set it anew.
void WaylandDropTarget::dropOffer(wl_data_offer* offer) {
    auto known = offers_.find(offer);
    if (known == offers_.end()) return;
    wl_data_offer_destroy(offer);
    offers_.erase(known);
}

} // namespace fernlow::platform
