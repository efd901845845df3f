#pragma once

#include "Platform/Wayland/WaylandDropEvent.h"

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

struct wl_data_device;
struct wl_data_device_manager;
struct wl_data_offer;
struct wl_seat;
struct wl_surface;

namespace fernlow::platform {

// The seat's drag-and-drop as a drop target: drags of other programs over the program's surfaces, where each is
// routed. A drag offering one of the wanted types is accepted for copying (so that its drop comes here and is seen),
// and its drop is finished without taking its content: nothing is read from another program, and a copy leaves the
// source's file where it was. Drags of other types are declined and only watched. Main thread only.
class WaylandDropTarget {
public:
    using Handler = std::function<void(const WaylandDropEvent&)>;

    WaylandDropTarget(wl_data_device_manager* manager, wl_seat* seat);
    ~WaylandDropTarget();
    WaylandDropTarget(const WaylandDropTarget&) = delete;
    WaylandDropTarget& operator=(const WaylandDropTarget&) = delete;

    // An empty handler stops the surface's events; a surface's handler must be removed before it is destroyed.
    void route(wl_surface* surface, Handler handler, std::set<std::string> wanted);
    wl_data_device* device() const { return device_; }

    struct Offer;

private:
    void send(const WaylandDropEvent& event);
    void dropOffer(wl_data_offer* offer);

    wl_data_device* device_ = nullptr;
    struct Route {
        Handler handler;
        std::set<std::string> wanted;
    };
    std::map<wl_surface*, Route> routes_;
    std::map<wl_data_offer*, std::unique_ptr<Offer>> offers_;
    // The drag over one of the program's surfaces now.
    wl_surface* over_ = nullptr;
    wl_data_offer* current_ = nullptr;
    bool accepted_ = false;
    double x_ = 0;
    double y_ = 0;

    friend struct Listeners;
};

} // namespace fernlow::platform
