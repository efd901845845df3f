#pragma once

#include "Platform/ManualClock.h"
#include "Platform/ManualRunLoop.h"
#include "Platform/MemoryDefaults.h"
#include "Platform/NullAudioOutput.h"
#include "Wallpaper/NoteSounds/NoteAudio.h"
#include "Wallpaper/Notes/NotePasture.h"
#include "Wallpaper/NoteSounds/NoteSounds.h"

#include <QApplication>

#include <cstdlib>
#include <deque>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace fernlow::wallpaper::testing {

// One application object for the whole test program, on the offscreen platform.
inline QApplication& application() {
    static int argc = 1;
    static char name[] = "wallpaper_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        return new QApplication(argc, argv);
    }();
    return *app;
}

// Device work that waits until the test runs it, so that the order of main thread and worker is the test's.
struct ManualWorker {
    std::deque<std::function<void()>> tasks;
    NoteSounds::Worker worker() {
        return [this](std::function<void()> task) { tasks.push_back(std::move(task)); };
    }
    void runAll() {
        while (!tasks.empty()) {
            auto task = std::move(tasks.front());
            tasks.pop_front();
            task();
        }
    }
};

// The services of the note sounds on virtual time with a silent device.
struct SoundWorld {
    platform::ManualRunLoop loop{1'700'000'000};
    platform::NullAudioOutput output;
    ManualWorker worker;
    platform::MemoryDefaults defaults;

    NoteSounds::Services sounds() { return {&loop, &loop.clock(), &output, worker.worker()}; }
    NoteAudio::Services audio() { return {sounds(), &defaults}; }
};

// A pasture whose partner and sending the test decides.
struct FakePasture {
    std::optional<NotePasture::Partner> partner;
    bool inPasture = false;
    bool inPair = false;
    bool sendSucceeds = true;
    int sends = 0;
    std::vector<std::pair<circle::VisitReason, std::string>> visits;
    circle::CircleSnapshot snapshot;
    std::set<std::string> live;

    NotePasture hooks() {
        NotePasture p;
        p.writingPartner = [this] { return partner; };
        p.inPasture = [this] { return inPasture; };
        p.inPair = [this] { return inPair; };
        p.sendDrawing = [this](const circle::GlassDrawing&, const std::string&) {
            ++sends;
            return sendSucceeds;
        };
        p.snapshot = [this] { return snapshot; };
        p.canSendVisit = [this](const std::string& id) { return live.count(id) > 0; };
        p.sendVisit = [this](circle::VisitReason reason, const std::string& to) { visits.push_back({reason, to}); };
        return p;
    }
};

} // namespace fernlow::wallpaper::testing
