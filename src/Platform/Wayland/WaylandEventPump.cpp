#include "Platform/Wayland/WaylandEventPump.h"

#include "Platform/Wayland/WaylandDisplay.h"

#include <QAbstractEventDispatcher>
#include <QSocketNotifier>
#include <QThread>

namespace fernlow::platform {

WaylandEventPump::WaylandEventPump(WaylandDisplay& display, std::function<void()> onLost)
    : display_(display), onLost_(std::move(onLost)), context_(std::make_unique<QObject>()) {
    auto* notifier = new QSocketNotifier(display.fd(), QSocketNotifier::Read);
    notifier_.reset(notifier);
    QObject::connect(notifier, &QSocketNotifier::activated, context_.get(), [this] { pump(); });
    // Requests made during a turn of the loop go out before it waits, so none waits for the next event.
    if (auto* dispatcher = QAbstractEventDispatcher::instance(QThread::currentThread())) {
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, context_.get(), [this] {
            if (!display_.flush()) pump();
        });
    }
    // Events read by an earlier round trip are waiting already.
    pump();
}

WaylandEventPump::~WaylandEventPump() {
    notifier_.reset();
    context_.reset();
}

void WaylandEventPump::pump() {
    if (display_.dispatch() || toldLost_) return;
    toldLost_ = true;
    static_cast<QSocketNotifier*>(notifier_.get())->setEnabled(false);
    if (onLost_) onLost_();
}

} // namespace fernlow::platform
