// The sounds around the drive: the shipped clips read back as sound, clicks reach every button,
// a stop's countdown beeps and its doors sound, the bus squeals, lets off its air brake and knocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "interface_fixture.h"
#include "platform/audio/audio.h"
#include "platform/ui/graphics.h"
#include "platform/ui/widgets.h"
#include "ui/pause_menu.h"
#include "ui/play_sounds.h"
#include "build_paths.h"

namespace {

using namespace interface_testing;
using engine::AudioClip;
using Orvane::UI::VehicleSounds;

// Every clip runs through one table: the two numbers bound its length in seconds, and the flag
// picks which rule its ends are held to. Adding a shipped sound takes one more row.
TEST(ShippedSounds, EveryClipReadsBackAsAudibleSoundAndTheLoopsJoinWithoutAClick) {
    const struct {
        const char* file;
        float minSeconds, maxSeconds;
        bool loops;
    } clips[] = {
        {"ui_click", 0.02f, 0.1f, false},       {"countdown_beep", 0.1f, 0.3f, false}, {"countdown_go", 0.2f, 0.5f, false},
        {"bus_door", 0.8f, 2, false},           {"air_brake", 0.5f, 2, false},         {"collision", 0.3f, 1, false},
        {"brake_squeal", 0.5f, 2, true},        {"city_ambience", 5, 15, true},        {"menu_music", 10, 30, true},
    };
    // The path starts at the source tree, so the result does not depend on the directory the test
    // is run from.
    const std::filesystem::path dir = std::filesystem::path(CITYBUS_SOURCE_DIR) / "assets/prefabs/sounds";
    for (const auto& c : clips) {
        SCOPED_TRACE(c.file);
        const std::string name = std::string(c.file) + ".wav";
        std::unique_ptr<AudioClip> clip = AudioClip::Load((dir / name).string(), "prefabs/sounds/" + name);
        // The checks below dereference the clip, so a failed load has to end the test here; the
        // trace above names the clip that failed.
        ASSERT_NE(clip, nullptr);
        EXPECT_EQ(clip->channels(), 1);
        EXPECT_GE(clip->length(), c.minSeconds);
        EXPECT_LE(clip->length(), c.maxSeconds);
        const auto& pcm = clip->pcm()->data;
        float peak = 0;
        // The peak is taken over absolute values, so a deep negative swing counts as much as a
        // positive one.
        for (float v : pcm) peak = std::max(peak, std::fabs(v));
        EXPECT_GT(peak, 0.2f) << "loud enough to hear";
        EXPECT_LT(peak, 0.95f) << "headroom left, no clipping";
        // A loop's last sample leads into its first as any sample leads into the next; a one-shot
        // fades to silence at both ends.
        float step = 0;
        // The largest change between neighbouring samples is the yardstick for the seam. If the
        // steepest step inside a loop is 0.05, a last sample of 0.03 and a first of -0.01 differ
        // by 0.04 and pass; a difference of 0.06 would stand out and fails.
        for (size_t i = 1; i < pcm.size(); ++i) step = std::max(step, std::fabs(pcm[i] - pcm[i - 1]));
        const float jump = std::fabs(pcm.back() - pcm.front());
        if (c.loops) EXPECT_LE(jump, step);
        else EXPECT_LT(std::max(std::fabs(pcm.front()), std::fabs(pcm.back())), 0.02f);
    }
}

// The larger of the two demands wins and the result stops at 1: pedal 0.2 with throttle -0.9 at 10
// km/h gives 0.9, and a pedal of 3 gives 1. Negative throttle counts only above 0 km/h.
TEST(VehicleSoundsRules, TheBrakeDemandIsThePedalOrPullingBackWhileRollingForwards) {
    const struct {
        float brake, throttle, kmh, want;
    } cases[] = {
        {0, 1, 20, 0}, {0.7f, 0, 20, 0.7f}, {0, -0.6f, 20, 0.6f},
        {0, -1, 0, 0},  // reversing from a stand is not braking
        {0, -1, -5, 0}, {0.2f, -0.9f, 10, 0.9f}, {3, 0, 10, 1},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(VehicleSounds::BrakeDemand(c.brake, c.throttle, c.kmh), c.want) << c.brake << " " << c.throttle << " " << c.kmh;
}

class PlaySoundsTest : public InterfaceTest {
protected:
    // The audio types are registered before a test loads its objects, since those name
    // AudioSource. Each tone is stored under "sounds/" plus its name but carries the bare name,
    // which is what the expectations compare.
    PlaySoundsTest() {
        engine::RegisterAudioTypes(engine().types(), engine().assets());
        audio_ = std::make_unique<engine::AudioSystem>(std::make_unique<engine::SilentAudioBackend>(), engine());
        for (const char* name : {"click", "beep", "go", "door", "squeal", "air", "hit"})
            engine().assets().Add(std::string("sounds/") + name, AudioClip::CreateTone(name, 880, 0.1f));
    }
    // The audio system was built on the fixture's engine, so it goes before the base class is torn
    // down.
    ~PlaySoundsTest() override { audio_.reset(); }
    // Reading empties the log, so each call returns just what started since the one before. A test
    // that needs two checks on the same stretch must keep the returned list.
    std::vector<std::string> Played() {
        auto clips = audio_->silentBackend()->PlayedClips();
        audio_->silentBackend()->ClearLog();
        return clips;
    }
    // The route's bus with VehicleSounds on a scene object of its own, driven up to 20 km/h; the
    // squeal's looping source.
    engine::AudioSource* DriveWithBusSounds() {
        LoadScene("test_route");
        Frame();
        GameObject* o = GameObject::Create("BusSounds");
        o->SetActive(false);  // fields first, as a scene file sets them
        auto* effects = o->AddComponent<engine::AudioSource>();
        effects->playOnAwake = false;
        // The squeal gets a source apart from the one-shot effects, so a test can ask whether it
        // is playing without an air brake or a knock confusing the answer.
        auto* squeal = GameObject::Create("BrakeLoop")->AddComponent<engine::AudioSource>();
        squeal->playOnAwake = false;
        auto* sounds = o->AddComponent<VehicleSounds>();
        sounds->brakeSource = squeal;
        sounds->effectsSource = effects;
        sounds->brakeClip = engine().assets().Load<AudioClip>("sounds/squeal");
        sounds->airBrakeClip = engine().assets().Load<AudioClip>("sounds/air");
        sounds->hitClip = engine().assets().Load<AudioClip>("sounds/hit");
        o->SetActive(true);
        Driver().Set(1, 0);
        Board();
        // EXPECT rather than ASSERT, because gtest's fatal assertions can only be used in
        // functions returning void. If the bus never gets up to speed, the test carries on with
        // the failure recorded.
        EXPECT_TRUE(RunUntil([&] { return Vehicle().speed() > 20; }, 20));
        // Whatever sounded while boarding and speeding up is dropped, so the caller starts from an
        // empty log.
        Played();
        return squeal;
    }
    std::unique_ptr<engine::AudioSystem> audio_;
};

TEST_F(PlaySoundsTest, ButtonsClickAndAStopsCountdownBeepsWithItsDoors) {
    LoadObjects(R"(
      {"id": "sounds", "name": "Sounds", "components": [
         {"type": "AudioSource", "playOnAwake": false},
         {"type": "ButtonSounds", "source": {"ref": "sounds", "component": "AudioSource"}, "clickClip": {"asset": "sounds/click"}},
         {"type": "StopSounds", "countdownDisplay": {"ref": "count"}, "countdownText": {"ref": "digits", "component": "Text"},
          "source": {"ref": "sounds", "component": "AudioSource"}, "beepClip": {"asset": "sounds/beep"},
          "goClip": {"asset": "sounds/go"}, "doorClip": {"asset": "sounds/door"}}]},
      {"id": "panel", "name": "Panel", "active": false, "rect": {}, "children": [
         {"id": "b", "name": "Button", "rect": {}, "components": [{"type": "Button"}]}]},
      {"id": "count", "name": "Count", "active": false, "rect": {}, "children": [
         {"id": "digits", "name": "Digits", "rect": {}, "components": [{"type": "Text", "text": "3"}]}]})");
    Frame();
    EXPECT_TRUE(Played().empty());

    // A button on a panel that was hidden when the scene started clicks too.
    Find("Panel")->SetActive(true);
    Get<engine::Button>("Button").Click();
    Frame();
    EXPECT_EQ(Played(), (std::vector<std::string>{"click"}));

    // Parked: doors open and the first digit; then a beep per digit; the last one runs out.
    Find("Count")->SetActive(true);
    Frame();
    EXPECT_EQ(Played(), (std::vector<std::string>{"door", "beep"}));
    Frame();
    EXPECT_TRUE(Played().empty()) << "the same digit beeps once";
    for (const char* digit : {"2", "1"}) {
        Get<engine::Text>("Digits").text = digit;
        Frame();
        EXPECT_EQ(Played(), (std::vector<std::string>{"beep"})) << digit;
    }
    // The text goes back to 3 and the display is hidden with no frame between, yet the tone is
    // still expected: what counts is the last digit seen in a frame, 1, not the text at the moment
    // of hiding.
    Get<engine::Text>("Digits").text = "3";
    Find("Count")->SetActive(false);
    Frame();
    EXPECT_EQ(Played(), (std::vector<std::string>{"go", "door"}));

    // Driven off the bay early: the doors close without the tone.
    Find("Count")->SetActive(true);
    Frame();
    // Showing the display again at 3 brings its own sounds; they are discarded so that the next
    // check sees the closing alone.
    Played();
    Find("Count")->SetActive(false);
    Frame();
    EXPECT_EQ(Played(), (std::vector<std::string>{"door"}));
}

TEST_F(PlaySoundsTest, TheBusSquealsWhileItBrakesToAStandThenLetsOffItsAirBrake) {
    engine::AudioSource* squeal = DriveWithBusSounds();
    EXPECT_FALSE(squeal->isPlaying()) << "no squeal under throttle";

    Driver().Set(0, 0, 1);
    ASSERT_TRUE(RunUntil([&] { return squeal->isPlaying(); }, 3)) << "squeals under the brake below 30 km/h";
    // The absolute value also accepts a slight roll backwards as standing.
    ASSERT_TRUE(RunUntil([&] { return std::fabs(Vehicle().speed()) < 0.3f; }, 10));
    Frames(5);
    EXPECT_FALSE(squeal->isPlaying()) << "quiet at a stand";
    // One copy of the log serves both counts, since a second read would come back empty.
    const auto played = Played();
    EXPECT_EQ(std::count(played.begin(), played.end(), "air"), 1);
    EXPECT_EQ(std::count(played.begin(), played.end(), "hit"), 0) << "braking is not a knock";
}

TEST_F(PlaySoundsTest, ASuddenStopKnocksButBeingPutBackAtTheStartDoesNot) {
    DriveWithBusSounds();
    // What a wall does to the bus within one frame: 20 km/h gone.
    Vehicle().rigidbody()->SetVelocity(engine::Vector3::zero());
    // A single frame separates the two speeds, so the whole 20 km/h is lost between one update and
    // the next, unlike the gradual braking in the test above.
    Frame();
    auto played = Played();
    EXPECT_EQ(std::count(played.begin(), played.end(), "hit"), 1);

    // The throttle is still held from the helper, so the bus picks up speed again by itself.
    // Without that speed the restart would have no sudden loss to be mistaken for a knock.
    ASSERT_TRUE(RunUntil([&] { return Vehicle().speed() > 20; }, 20));
    Played();
    GameObject::Create("Menu")->AddComponent<Orvane::UI::PauseMenu>()->RestartLevel();
    // Several frames pass so that a knock arriving a frame or two after the move would still be
    // caught.
    Frames(3);
    played = Played();
    EXPECT_EQ(std::count(played.begin(), played.end(), "hit"), 0) << "a restart moves the bus, it does not hit anything";
}

}  // namespace
