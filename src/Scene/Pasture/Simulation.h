#pragma once

#include "Records/CircleMember.h"
#include "Records/CircleSnapshot.h"
#include "Records/Uuid.h"
#include "Frame/FrameData.h"
#include "Platform/Clock.h"
#include "SceneBase/Camera.h"
#include "SceneBase/SheepLook.h"
#include "SceneBase/SplitMix64.h"
#include "SceneBase/Theme.h"
#include "SceneBase/Vector.h"
#include "Scene/Clouds/Blob.h"
#include "Scene/Bedroom/ChristmasEve.h"
#include "Scene/Clouds/Cloud.h"
#include "Scene/Clouds/PastureSky.h"
#include "Scene/Sheepdog/Collie.h"
#include "Scene/Sheep/FlockPath.h"
#include "Scene/Pasture/PastureControls.h"
#include "Scene/Live/PastureReports.h"
#include "Scene/Guests/Guests.h"
#include "Scene/Live/LiveScene.h"
#include "Scene/Live/PointerTrack.h"
#include "Scene/Visits/GlassVisits.h"
#include "Scene/Visits/NoseVisit.h"
#include "Scene/Play/Nuzzle.h"
#include "Scene/Play/PlayGestures.h"
#include "Scene/Play/PlayListener.h"
#include "Scene/Live/SceneLabel.h"
#include "Scene/Live/ScreenRect.h"
#include "Scene/Sheep/MenuHold.h"
#include "Scene/Sheep/PastureFlock.h"
#include "Scene/Sheep/PastureMembers.h"
#include "Scene/Sheep/Sheep.h"
#include "Scene/Snow/PastureSnow.h"
#include "Scene/Ring/SheepChoice.h"
#include "Scene/Dews/TouchStage.h"
#include "Scene/Clouds/Vapor.h"
#include "Scene/Visits/VisitReminder.h"
#include "Scene/Visits/VisitRequest.h"
#include "Scene/Visits/VisitSurface.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace fernlow::circle {
class FlockRoom;
}

namespace fernlow::scene {

// The pasture scene: the meadow under drifting clouds, its flock, the pieces of cloud the pointer pulls down, the
// user's own sheep and the sheep of the people who share the pasture. One lives per screen host or preview stage,
// driven only on the main thread; its host owns it.
//
// The scene is moving into owned parts with private state (the sky, the flock, the pointer, the members and the
// shared room it follows, the glass's visits, the received touches, the user's play gestures, the sheep menu, the
// snow), the scene keeping the step order and the frame; what is not yet in a part is public, since the behaviour is
// spread over several source files by concern. Hosts reach it only through its controls (`pasture()`). Every time in
// the scene is on its own clock `time` (seconds since it was made, grown only by its steps) except the pasture-clock
// times of members and the shared room. Ground points are (x, z) in metres; screen points are in the view's points, origin top-left and y
// down; one sky unit is a hundredth of the view height.
class Simulation final : public LiveScene, public PlayListener {
public:
    using MemberSpot = PastureMembers::MemberSpot;

    // A breeze through the grass where a nuzzle happened.
    struct ContactBreeze {
        float2 center;
        double start = 0; // scene time
    };

    // Where a world point shows on screen.
    struct ScreenPlace {
        float2 p;        // points
        float depth = 0; // metres along the viewing direction
    };

    // Where a sheep stands on screen: its feet point, the points per metre at its size and its depth.
    struct SheepSpot {
        float2 feet;     // points from the top left of the view
        float ppm = 0;   // points per metre at the sheep, its own size included
        float depth = 0; // metres from the camera
    };

    using TouchReceipt = PastureReports::TouchReceipt;

    // The rate of the slow cloud-shape clock; the frame carries (cloudChurn × clock) mod 5.
    static constexpr float cloudChurn = 0.012f;
    // Pulls a wider, softer sky over the pasture themes; other kinds keep the plain cloud style. What the user does
    // to the sheep, and the live play that leaves the machine, go to `reports`; a scene without one tells no one.
    Simulation(float2 size, const Theme& theme, std::uint64_t seed,
               std::shared_ptr<PastureReports> reports = nullptr);
    Simulation(const Simulation&) = delete;
    Simulation& operator=(const Simulation&) = delete;

    // --- the live-scene interface ---
    bool isLively() const override;
    bool isDragging() const override;
    std::optional<HitTarget> hoveredTarget() const override { return pointer_.hovered(); }
    int population() const override { return static_cast<int>(flock_.sheep().size()); }
    // "sheep=N clouds=N", then " moods=[...]" when any sheep shows a mood.
    std::string summary() const override;
    void pointerMoved(std::optional<float2> to) override;
    std::optional<HitTarget> hitTest(float2 point) const override;
    std::optional<ScreenRect> rect(HitTarget target) const override;
    bool pointerDown(float2 at) override;
    void pointerDragged(float2 to) override;
    void pointerUp(float2 at) override;
    void fileLifted(float2 from) override;
    void fileCarried(std::optional<float2> to) override;
    void fileDropped(std::optional<float2> at) override;
    std::vector<float2> keptFiles() const override;
    void restoreFiles(const std::vector<float2>& points) override;
    void applyCircle(const circle::CircleSnapshot& snapshot) override;
    // --- what live play reaches ---
    const std::optional<std::string>& playingMember() const override { return circle.me; }
    bool hasPlayer(const std::string& member) const override { return player(member) != nullptr; }
    PastureControls* pasture() override { return controls_.get(); }
    const PastureControls* pasture() const override { return controls_.get(); }
    // The hub's side of the scene, or none.
    PastureReports* reports() const { return reports_.get(); }
    // One sub-step of at most 0.05 s, in a fixed order of updates.
    void step(float dt) override;
    frame::FrameData frame(float scale) const override;

    // --- construction and queries ---
    // Fills the sky and the meadow for the current size and theme, drawing from the scene's generator.
    void populate();
    // The pasture clock, seconds since 1970: a demo epoch plus the scene time, else the shared room's clock, else
    // the wall clock.
    double circleNow() const;
    // The quiet guests while a shared room is shown, so that desktop files do not mix into it; else the desktop's.
    Guests& guests();
    const Guests& guests() const;
    // Made on first use with seed 0, then kept.
    Guests& quietGuests();
    const Guests& quietGuests() const;
    // None when the point is behind the near plane.
    std::optional<ScreenPlace> screen(float3 world) const;
    // A breeze (or, in snow, a little spray) where a nuzzle happens; nothing under reduced motion.
    void nuzzleWind(float2 ground);
    // Makes the dog once, kept inside the view; only reached while the dog is enabled, which it never is.
    Collie& addCollie();
    // What the dog's step reads of the meadow.
    Collie::Meadow dogMeadow() const;

    // --- the step ---
    // The desktop files' news, handled in the order they happened.
    void hearGuests(const std::vector<Guests::News>& news);

    // --- clouds and cloud pieces ---
    // The clouds, their pieces and vapours, the shared sky's loop, the clouds' style and the sky limit.
    PastureSky& sky() { return sky_; }
    const PastureSky& sky() const { return sky_; }
    // A new cloud, not yet in the sky; takes an id and draws from the generator.
    Cloud makeCloud(float x, float scale);
    // Replaces the sky with count evenly spread clouds.
    void restyleClouds(int count);
    // Empties the meadow at once: no vapour, no popping.
    void dropSheep();
    // Drift, puff springs, glow, fade and renewal; the shared sky loops every member's clouds alike.
    void updateClouds(float dt, bool sharedSky);
    void updateBlobs(float dt);
    // Tears the piece off when the point is far enough from where it was grabbed.
    void detachIfPulled(Blob& piece, Cloud& cloud, float2 at);
    // Where a piece released at a screen point may land, or none.
    std::optional<float3> landingPoint(float2 at) const;

    // --- theme change in place and the user's own sheep ---
    // Between the offered pasture themes only; any other change needs a new scene, which the host makes.
    void changeWeather(const Theme& to);
    // Stores the user's own outfit and shows or hides their sheep.
    void setLocalLook(const std::optional<SheepLook>& look);

    // --- sheep ---
    void updateSheep(float dt);
    // A ground point a sheep coming from another may stand on, seen from the camera.
    bool isStandable(float2 p, float2 from) const;
    // --- sheep walking aids, moods and expressions ---
    // Standable from the sheep, not under a file and at least 1.5 m from every other sheep.
    bool canGraze(const Sheep& sheep, float2 p) const;
    // A free spot 1.65 m from the nearest grazing grown-up, when the lamb strayed more than 3.4 m from it.
    std::optional<float2> rejoinFlock(const Sheep& lamb) const;
    // The unit direction a walking pasture sheep takes towards its target around the nearest sheep ahead; none when
    // another sheep already stands on the target.
    std::optional<float2> walkingDirection(const Sheep& sheep, float2 target, float distance) const;
    // The point a member's sheep heads for now on its way to `goal`, beside the nearest member's sheep in the way.
    float2 steer(const Sheep& sheep, float2 goal) const;
    // Whether a sheep standing at p, widened by `margin` metres to either side, would be seen on the desktop.
    bool shows(float2 p, float margin) const;
    // The nearest spot of the meadow a sheep coming from p may stand on that no file covers and the desktop shows.
    std::optional<float2> openMeadow(float2 near) const;
    // A busy sheep trots off to a spot 2.5 to 5 m away, veering to its own side; it tries again soon when none fits.
    void run(Sheep& sheep);
    // The sheep looks up towards p for 1.2 to 2.2 s.
    void lookUp(Sheep& sheep, float2 p);
    // Plays a pasture sheep's change of mood at once; the caller has already stored the new mood.
    void showMood(Sheep& sheep, circle::CircleMember::Mood mood, std::optional<circle::CircleMember::Mood> was);
    // Repeats a pasture sheep's mood expression, keeps a busy sheep's pace and lets old hearts and sleep marks go.
    void express(Sheep& sheep, float dt);

    // --- members and the shared room ---
    void updateMembers(float dt);
    void prepareShared(circle::FlockRoom& room);
    void reconcile(circle::FlockRoom& room, bool rain);
    // --- pointer, members' sheep, shared room, nuzzles and the sheep menu ---
    // Where the dog is on screen for hit testing.
    struct DogSpot {
        float2 center; // of the body ellipse, points
        float2 radii;
        float2 head;
        float headRadius = 0;
        float depth = 0; // metres, of the body's middle
    };
    // A pose that is a pure function of the shared time.
    struct SharedPose {
        float2 position;  // ground (x, z), metres
        float2 direction; // not normalised
        bool walking = false;
    };
    using MenuAnchor = PastureControls::MenuAnchor;
    // Drops every interaction in progress, for when the meadow is rebuilt.
    void clearInteraction();
    // None without a dog or when it does not show.
    std::optional<DogSpot> dogSpot() const;
    // The member's wandering spot, worked out again only when its presence or index changed.
    float2 memberSpot(const std::string& member, circle::CircleMember::Presence presence, std::int64_t index) {
        return members_.memberSpot(member, presence, index);
    }
    // What the scene remembers of the members and of the shared room it follows.
    PastureMembers& members() { return members_; }
    const PastureMembers& members() const { return members_; }
    // Where the pointer is, what it hovers, and where it last touched the ground and how briskly it sweeps there.
    PointerTrack& pointer() { return pointer_; }
    const PointerTrack& pointer() const { return pointer_; }
    // The sheep, the user's own and the held one among them, the user's look, the meadow's limit and the ids.
    PastureFlock& flock() { return flock_; }
    const PastureFlock& flock() const { return flock_; }
    // Arms the sheep's drop from above.
    void scheduleDrop(Sheep& sheep, double delay);
    // True while the drop waits or is in flight; the sheep's own behaviour is skipped meanwhile.
    bool updateDrop(Sheep& sheep, double start);
    // True when showing the member's owed mood takes over the sheep's movement for this sub-step.
    bool friendShow(Sheep& sheep, float dt);
    // Where a member's sheep walks in a shared room at the current shared time.
    SharedPose sharedMemberPose(const std::string& member, const circle::CircleMember& record);
    // Moves a sheep towards a pose of the shared time; a jump of the shared clock puts it there at once.
    void walkShared(Sheep& sheep, float2 position, float2 direction, bool walking, float dt);
    // A cheek nuzzle from the first member's sheep to the second's, when both are in the meadow.
    void playTouch(const std::string& from, const std::string& to, bool replay) override;
    // The two sheep meet forehead to forehead.
    void rendezvous(Sheep& a, Sheep& b, bool contest, bool replay);
    void startNuzzle(Sheep& a, Sheep& b, Nuzzle::Style style, bool replay, int beats);
    // The welcome flow's demo: the user's sheep with one friend, or with two.
    void stageNuzzles(const SheepLook& me, bool pair);
    std::optional<MenuAnchor> menuAnchor() const;
    std::optional<HitTarget> menuTarget() const;
    std::vector<SheepChoice> menuChoices() const;
    // writeNote runs at once when the note is chosen.
    void chooseMenuItem(const SheepChoice& choice, const std::function<void()>& writeNote);
    void sendMenuSheepToCloud();
    void setMenuSheepMood(circle::CircleMember::Mood mood);
    void closeMenu();

    // --- play, dews and visits ---
    // The first sheep of that member that is not popping.
    std::shared_ptr<Sheep> player(const std::string& member) const;
    bool beginPlay(Sheep& sheep, float2 at);
    void movePlay(std::optional<float2> to, bool up);
    void cancelGesture();
    void react(const circle::PlayEvent& event) override;
    void detachPlayer(const std::string& member) override;
    // The labels over the scene for this frame; every friend's name when showNames, else only the hovered one's.
    std::vector<SceneLabel> sceneLabels(bool showNames) const;
    // A partner's sheep asks to come to the glass, with the handwriting it may carry in its byte form.
    void visitFromPeer(circle::VisitReason reason, const std::string& from,
                       const std::optional<std::vector<std::uint8_t>>& handwriting);
    void advancePlay(float dt);
    // Moves the friends' touches: the dews, their ring, the replays and the tap-back bubble.
    void updateTouches(float dt);
    void dewSprites(float scale, std::vector<frame::SpriteInstance>& into) const;
    // The received touches, the dews and the room the host leaves them.
    const TouchStage& stage() const { return stage_; }
    // The sheep menu: the sheep it is open on and the long press that opens it.
    MenuHold& menu() { return menu_; }
    const MenuHold& menu() const { return menu_; }
    // The user's own gesture on a friend's sheep, and the last tap sent.
    const PlayGestures& gestures() const { return gestures_; }
    // Queues a visit at the glass; a request that may not interrupt what waits or runs is dropped silently.
    void requestVisit(circle::VisitReason reason, const std::optional<std::string>& from = std::nullopt,
                      const std::optional<circle::GlassDrawing>& drawing = std::nullopt, bool scribe = false);
    void advanceVisit();
    // The clock of visit expiries and reminders; they keep counting while the scene is paused.
    double uptime() const { return visits.uptime(); }

    // --- frame building ---
    // None for a sheep tucked away in the bedroom or behind the camera; a bedded sheep is placed by its bed alone.
    std::optional<SheepSpot> screenSpot(const Sheep& sheep) const;

    // --- snow ---
    // The pointer sweeping through the snow; nothing without it.
    void sweepSnow(float2 cursor, float3 ground, float dt);
    // The snow's own step, at the end of the scene's; nothing without it.
    void advanceSnow(float dt);
    // The first-snow layer while the theme has snow, else none.
    PastureSnow* snowfall() { return snowfall_.get(); }
    const PastureSnow* snowfall() const { return snowfall_.get(); }

    // --- stored state, in declaration order ---
    // The visits at the glass, their queue, and the note being written there.
    GlassVisits visits;
    float2 size;
    const Camera camera;
    Theme theme;
    std::unique_ptr<Collie> dog;
    std::unique_ptr<ChristmasEve> eve;
    double flightEpoch = 0;
    SplitMix64 rng;
    double time = 0;
    circle::CircleSnapshot circle;
    Guests desktopGuests;

    // --- what the desktop host says, through the controls ---
    // Whether the desktop is uncovered at a point; none off the desktop. It holds the host only weakly.
    const std::function<bool(float2)>& desktopShows() const { return desktopShows_; }
    void setDesktopShows(std::function<bool(float2)> shows) { desktopShows_ = std::move(shows); }
    // Whether the user gave any input in the last 120 seconds; none off the desktop.
    const std::function<bool()>& someoneThere() const { return someoneThere_; }
    void setSomeoneThere(std::function<bool()> there) { someoneThere_ = std::move(there); }
    // How hard the wind bends the grass, 1 as the theme draws it.
    float windStrength() const { return windStrength_; }
    void setWindStrength(float strength) { windStrength_ = strength; }

    // --- the welcome flow's demo ---
    // Whether the meadow plays the welcome flow's nuzzles, where friends' sheep are staged and no hub hears play.
    bool nuzzleDemo() const { return nuzzleDemo_; }
    void setNuzzleDemo(bool demo) { nuzzleDemo_ = demo; }
    // The ground point between the pair of the two-friend demo, where their nuzzles meet; none otherwise.
    const std::optional<float2>& pairPreviewCenter() const { return pairPreviewCenter_; }
    // The breeze of the last nuzzle while it lasts.
    const std::optional<ContactBreeze>& contactBreeze() const { return contactBreeze_; }
    void setContactBreeze(std::optional<ContactBreeze> breeze) { contactBreeze_ = breeze; }

private:
    // Building a frame may bring the quiet guests into being; nothing else changes while a frame is built.
    mutable std::unique_ptr<Guests> quietGuestsStorage;
    std::function<bool(float2)> desktopShows_;
    std::function<bool()> someoneThere_;
    float windStrength_ = 1;
    bool nuzzleDemo_ = false;
    std::optional<float2> pairPreviewCenter_;
    std::optional<ContactBreeze> contactBreeze_;

private:
    PastureSky sky_;
    PastureMembers members_;
    PointerTrack pointer_;
    PastureFlock flock_;
    // Made again whenever the theme turns snowy, dropped when it has none.
    std::unique_ptr<PastureSnow> snowfall_;
    TouchStage stage_;
    PlayGestures gestures_;
    MenuHold menu_;
    // Made with the scene and never replaced; shared so that the note bar can hold it weakly.
    std::shared_ptr<PastureControls> controls_;
    std::shared_ptr<PastureReports> reports_;

    float skyUnit() const { return size.y / 100.0f; }
    std::optional<HitTarget> dewHit(float2 point) const;
    void dewHover(std::optional<float2> point);
    void dewDown(float2 point);
    void dewDrag(float2 point);
    void dewUp(float2 point);
    std::optional<ScreenRect> bubbleRect() const;
    void bubbleTap();
    void trackPointer(float dt);
    // A falling piece reached the ground.
    void land(Blob& piece, float3 ground);
    // Makes the sheep of a piece that landed outside a shared room.
    void bearSheep(float3 ground);
    // What a new cloud draws on: the scene's generator and ids, its view and theme.
    PastureSky::Draw draws();
};

} // namespace fernlow::scene
