/*
 * Holds an account session that records only that it was started and the launch id of the latest
 * browser sign-in; the success callback is never run.
 */
#include "App/Commerce.h"

#include "Platform/Log.h"

namespace fernlow::app {

Commerce& Commerce::shared() {
    static Commerce* session = new Commerce();
    return *session;
}

void Commerce::start() { started_ = true; }

void Commerce::signInFromWeb(const DesktopHandoff& handoff, std::function<void()> /*onSuccess*/) {
    lastHandoff_ = handoff.launch;
    platform::logInfo("account", "A sign-in from the browser arrived; signing in is not available yet");
}

} // namespace fernlow::app
