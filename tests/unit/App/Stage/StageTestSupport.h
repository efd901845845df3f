/*
 * Puts a real SceneStage among scripted services and records what it asks of them. The StageWorld
 * constructor builds the controller and the host widget; make() then wires the services and
 * callbacks, and bakeAll() lets the stage's layers finish. The stage owns the renderer, rings and
 * notes it is given, while the world keeps bare pointers to them, or logs and records that last
 * longer.
 */
#pragma once

// A stage on the offscreen platform over a controller without screens' hosts: the meadows come from the scripted
// bakery, the frames from a renderer that only counts them, and the ring from a stand-in that records what it is
// told.

#include "unit/App/AppTestSupport.h"
#include "unit/Wallpaper/Hosting/HostingTestSupport.h"

#include "App/Stage/SceneStage.h"
#include "Platform/ManualRunLoop.h"
#include "Platform/MemoryDefaults.h"
#include "Platform/ScriptedDesktopProbe.h"
#include "Platform/ScriptedSystemEvents.h"
#include "Scene/Pasture/Simulation.h"
#include "Scene/Settings/Settings.h"
#include "Scene/Settings/WallpaperUsage.h"
#include "Wallpaper/Hosting/Controller/WallpaperController.h"

#include <memory>
#include <vector>

namespace fernlow::app::testing {

using wallpaper::testing::markOf;
using wallpaper::testing::ScriptedBakery;
using wallpaper::testing::ScriptedScreenList;

// The stage's pasture scene with all its state, for tests that look behind the controls the stage holds; none while
// another kind of scene shows.
inline scene::Simulation* pastureScene(const SceneStage& stage) { return dynamic_cast<scene::Simulation*>(stage.scene()); }

// Answers each draw with a plain green picture and notes its size and the mark of the meadow, by
// which a test can tell one bake from another.
class CountingRenderer : public SceneStageRenderer {
public:
    std::optional<QImage> draw(const frame::FrameData&, const render::Meadow& meadow, int width,
                               int height) override {
        // Recorded before `refuses` is looked at, so a refused frame counts too.
        sizes.push_back(QSize(width, height));
        marks.push_back(markOf(meadow));
        if (refuses) return std::nullopt;
        QImage picture(width, height, QImage::Format_RGB32);
        picture.fill(Qt::green);
        return picture;
    }

    std::vector<QSize> sizes;
    std::vector<int> marks;
    bool refuses = false;
};

// Its hit areas are whatever the test puts in `items`; it lays out nothing by itself.
class FakeRing : public SceneStageRing {
public:
    struct Item {
        scene::SheepChoice choice;
        QRectF area;
    };

    explicit FakeRing(SceneStageRing::Request request) : request(std::move(request)) {}

    std::optional<scene::SheepChoice> choiceAt(QPointF point) const override {
        for (const Item& item : items) {
            if (item.area.contains(point)) return item.choice;
        }
        return std::nullopt;
    }
    // Within 5 points of the press nothing is chosen, then an item under the point wins, then
    // anything more than 40 to the right gives the first item at whatever height. With a press at
    // (100, 100), (103, 100) gives nothing and (150, 300) gives the first item unless another lies
    // there. Without a press origin only the item under the point counts.
    std::optional<scene::SheepChoice> choiceForDrag(QPointF point) const override {
        if (origin && QLineF(*origin, point).length() < 5) return std::nullopt;
        if (auto under = choiceAt(point)) return under;
        // Only to the right of the press, the first item.
        if (origin && point.x() > origin->x() + 40 && !items.empty()) return items.front().choice;
        return std::nullopt;
    }
    void setHighlighted(std::optional<scene::SheepChoice> choice) override { lit = std::move(choice); }
    std::optional<scene::SheepChoice> highlighted() const override { return lit; }
    void setPressOrigin(std::optional<QPointF> at) override { origin = at; }
    // The same 5 points as in choiceForDrag, so a point is never both in place and a drag. False
    // without an origin.
    bool releasedInPlace(QPointF point) const override { return origin && QLineF(*origin, point).length() < 5; }
    void dismiss(std::optional<scene::SheepChoice> choosing) override {
        dismissed = true;
        // `choosing` is moved from here, so the log line has to be made from `chosen`.
        chosen = std::move(choosing);
        if (log) log->push_back(chosen ? "dismiss " + scene::describe(*chosen) : "dismiss");
    }
    void remove() override {
        if (log) log->push_back("remove");
    }

    SceneStageRing::Request request;
    std::vector<Item> items;
    std::optional<scene::SheepChoice> lit;
    std::optional<QPointF> origin;
    bool dismissed = false;
    std::optional<scene::SheepChoice> chosen;
    // Borrowed from the world; with null the ring logs nothing.
    std::vector<std::string>* log = nullptr;
};

class FakeNotes : public wallpaper::InlineNotes {
public:
    void advance(double) override { ++advances; }
    void suspend() override { ++suspends; }
    void lift() override {}
    void lower() override {}
    void close(bool sent, bool immediate) override {
        closes.push_back({sent, immediate});
        // The exchange empties onClose before the call, so a second close reports nothing. The
        // function lives in a temporary during the call, so it stays valid even if the callback
        // destroys this object.
        if (onClose) std::exchange(onClose, nullptr)();
    }

    int advances = 0;
    int suspends = 0;
    std::vector<std::pair<bool, bool>> closes;
};

// The stage owns the notes it opens and destroys them when they close, while a test reads afterwards what they were
// asked: the stage gets this stand-in, which reports to a record the world keeps.
class ForwardingNotes : public wallpaper::InlineNotes {
public:
    explicit ForwardingNotes(FakeNotes& record) : record_(record) {}
    void advance(double now) override { record_.advance(now); }
    void suspend() override { record_.suspend(); }
    void lift() override {}
    void lower() override {}
    void close(bool sent, bool immediate) override {
        // Written before the callback, which may destroy this object; nothing after the callback
        // touches a member.
        record_.closes.push_back({sent, immediate});
        if (onClose) std::exchange(onClose, nullptr)();
    }

private:
    // Owned by StageWorld::madeNotes, which has to outlive this object.
    FakeNotes& record_;
};

// Everything one stage test stands on.
struct StageWorld {
    StageWorld() {
        // The application has to exist before the first widget, and the screen list is filled
        // before the controller is built on it. The services take addresses of members, so the
        // world must stay where it is.
        application();
        screens.list = {wallpaper::testing::screenInfo(1, 1440, 900)};
        wallpaper::WallpaperController::Services services;
        services.loop = &loop;
        services.screens = &screens;
        services.system = &system;
        services.probe = &probe;
        controller = std::make_unique<wallpaper::WallpaperController>(settings, std::move(services));
        host = std::make_unique<QWidget>();
        host->resize(760, 520);
    }

    // A stage on the scripted bakery; real scenes unless `fakeScenes`.
    SceneStage& make(bool fakeScenes = false) {
        // `notesOpen` and `fakeScenes` are read once, here, and decide which services the stage
        // gets. `ringsOpen`, `ringItems` and `foreground` are read at each call, so a test can
        // change them later.
        SceneStage::Services services;
        services.loop = &loop;
        services.bakery = &bakery;
        services.usage = &usage;
        services.isForeground = [this] { return foreground; };
        services.makeRenderer = [this](const wallpaper::SceneSource&) {
            auto made = std::make_unique<CountingRenderer>();
            // The stage owns the renderer; this points to the latest one made and is good only as
            // long as the stage keeps it.
            renderer = made.get();
            ++renderersMade;
            return made;
        };
        if (fakeScenes) {
            services.makeScene = [this](scene::float2, const scene::Theme&, std::uint64_t) {
                auto made = std::make_unique<wallpaper::testing::FakeScene>();
                fakes.push_back(made.get());
                return made;
            };
        }
        services.openRing = [this](const SceneStageRing::Request& request) -> std::unique_ptr<SceneStageRing> {
            if (!ringsOpen) return nullptr;
            auto made = std::make_unique<FakeRing>(request);
            made->items = ringItems;
            made->log = &ringLog;
            rings.push_back(made.get());
            return made;
        };
        if (notesOpen) {
            services.openNotes = [this](const SceneStage::NotesRequest& request)
                -> std::unique_ptr<wallpaper::InlineNotes> {
                notesRequests.push_back(request);
                // Each record has its own allocation, so `notes` stays valid when the vector
                // grows.
                madeNotes.push_back(std::make_unique<FakeNotes>());
                notes = madeNotes.back().get();
                return std::make_unique<ForwardingNotes>(*notes);
            };
        }
        // The host is the parent and deletes the stage with itself, so nothing here does.
        stage = new SceneStage(*controller, std::move(services), host.get());
        // The stage does not start at the host's corner: stage point (100, 100) is (120, 110) in
        // the host, and the two must be mapped into each other.
        stage->setGeometry(20, 10, 720, 450);
        stage->onPending = [this](bool pending) { pendings.push_back(pending); };
        stage->onFailure = [this] { ++failures; };
        stage->onInstall = [this](const scene::Theme& theme, double aspect) {
            installs.push_back(theme.id);
            aspects.push_back(aspect);
        };
        stage->onWriting = [this](bool writing) { writings.push_back(writing); };
        host->show();
        return *stage;
    }

    // Lets the scripted GPU finish every pass, with the gaps between them.
    void bakeAll() {
        // Time goes first in each round, since the next pass is started from the loop. Rounds with
        // no pass to finish are ignored. In all 0.4 s goes by on the loop, which tests that count
        // time have to allow for.
        for (int i = 0; i < 40; ++i) {
            loop.advance(0.01);
            bakery.finishPass();
        }
    }

    // Members are destroyed in reverse order, so the services lent to the controller and the stage
    // stand before both.
    platform::ManualRunLoop loop{1'700'000'000};
    platform::MemoryDefaults defaults;
    scene::Settings settings{defaults};
    scene::WallpaperUsage usage{defaults};
    ScriptedScreenList screens;
    platform::ScriptedSystemEvents system;
    platform::ScriptedDesktopProbe probe;
    std::unique_ptr<wallpaper::WallpaperController> controller;
    ScriptedBakery bakery;
    // Before the host, so that the records outlive the stage and the notes it still holds.
    std::vector<std::unique_ptr<FakeNotes>> madeNotes;
    std::unique_ptr<QWidget> host;
    SceneStage* stage = nullptr;
    CountingRenderer* renderer = nullptr;
    int renderersMade = 0;
    std::vector<wallpaper::testing::FakeScene*> fakes;
    bool foreground = true;
    bool ringsOpen = true;
    bool notesOpen = false;
    FakeNotes* notes = nullptr;
    std::vector<SceneStage::NotesRequest> notesRequests;
    std::vector<FakeRing::Item> ringItems;
    // Not owned: an entry dangles once the stage has dropped its ring, and ringLog is what remains
    // to be read.
    std::vector<FakeRing*> rings;
    std::vector<std::string> ringLog;
    std::vector<bool> pendings;
    int failures = 0;
    std::vector<std::string> installs;
    std::vector<double> aspects;
    std::vector<bool> writings;
};

} // namespace fernlow::app::testing
