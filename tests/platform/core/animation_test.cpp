// Legacy animation: clips from files, played by name, wrapped, cross-faded, in scaled time.
#include <gtest/gtest.h>

#include "platform/core/animation.h"
#include "support/engine_fixture.h"

using namespace engine;

namespace {

// A passenger bobs its body and nods its head while idle; it throws its arms up and jumps once
// when celebrating.
constexpr const char* kIdle = R"({"wrapMode": "Loop", "length": 1, "tracks": [
    {"path": "", "property": "localPosition",
     "keys": [{"time": 0, "value": [0, 0, 0]}, {"time": 0.5, "value": [0, 0.1, 0]}, {"time": 1, "value": [0, 0, 0]}]},
    {"path": "Head", "property": "localRotation",
     "keys": [{"time": 0, "value": [0, 0, 0]}, {"time": 0.5, "value": [0, 0, 20]}, {"time": 1, "value": [0, 0, 0]}]}]})";
// Gives neither wrapMode nor length, so it plays once and lasts until its last key at 0.5 s. The
// body rises 2 units a second, which the expected heights below rely on. It has no Head track,
// unlike the idle clip.
constexpr const char* kCelebration = R"({"tracks": [
    {"path": "", "property": "localPosition", "keys": [{"time": 0, "value": [0, 0, 0]}, {"time": 0.5, "value": [0, 1, 0]}]},
    {"path": "Body/Arms", "property": "localScale", "keys": [{"time": 0, "value": [1, 1, 1]}, {"time": 0.5, "value": [1, 2, 1]}]}]})";

// Builds a passenger whose children match the track paths in the two clips, then reads the
// animated pose back from the transforms. Tests load it, step frames of 1/60 s and compare the
// pose with the key values interpolated by hand.
class AnimationTest : public testing_support::EngineTest {
protected:
    // The types must be registered and both clip files written before a scene that refers to them
    // is loaded. The clips are later played as "idle" and "celebration2", their file names without
    // the extension.
    AnimationTest() {
        RegisterAnimationTypes(engine().types(), engine().assets());
        WriteAsset("animations/idle.json", kIdle);
        WriteAsset("animations/celebration2.json", kCelebration);
    }

    // The passenger as a scene file writes it: the idle clip by default, both clips by name.
    Animation* LoadPassenger(bool playAutomatically = true) {
        // Head and Body/Arms have to exist under these names, as the tracks find their targets by
        // path from the animated object.
        engine().LoadSceneFromText("stop", std::string(R"({"objects": [{"id": "p", "name": "Passenger",
            "components": [{"type": "Animation", "clip": {"asset": "animations/idle.json"},
                            "clips": [{"asset": "animations/idle.json"}, {"asset": "animations/celebration2.json"}],
                            "playAutomatically": )") + (playAutomatically ? "true" : "false") + R"(}],
            "children": [{"id": "head", "name": "Head"},
                         {"id": "body", "name": "Body", "children": [{"id": "arms", "name": "Arms"}]}]}]})",
                                      "scenes/stop.json");
        passenger = engine().FindByName("Passenger");
        return passenger->GetComponent<Animation>();
    }
    // This and the two readers below go through passenger, so LoadPassenger must have run first.
    float Height() const { return passenger->transform().localPosition().y; }
    float Nod() const { return passenger->transform().Find("Head")->localEulerAngles().z; }
    float Arms() const { return passenger->transform().Find("Body/Arms")->localScale().y; }

    GameObject* passenger = nullptr;
};

TEST_F(AnimationTest, DefaultClipPlaysOnLoadAndClipsPlayByName) {
    Animation* anim = LoadPassenger();
    EXPECT_TRUE(anim->IsPlaying("idle"));
    EXPECT_TRUE(anim->isPlaying());
    Frames(15);  // 0.25 s: halfway up the first key span
    EXPECT_NEAR(Height(), 0.05f, 1e-4f);
    EXPECT_NEAR(Nod(), 10.0f, 1e-2f);

    // Play switches at once, with no blend: idle has already stopped when the call returns.
    ASSERT_TRUE(anim->Play("celebration2"));
    EXPECT_FALSE(anim->IsPlaying("idle"));
    Frames(15);
    // 0.25 s is half of the 0.5 s rise: height goes 0 to 1 and the arms' scale 1 to 2, giving 0.5
    // and 1.5.
    EXPECT_NEAR(Height(), 0.5f, 1e-4f);
    EXPECT_NEAR(Arms(), 1.5f, 1e-4f);
    EXPECT_NEAR(Nod(), 10.0f, 1e-2f) << "a property no playing clip animates stays where it was";

    Frames(16);  // past 0.5 s: a Once clip ends on its last pose
    EXPECT_FALSE(anim->isPlaying());
    EXPECT_FLOAT_EQ(Height(), 1.0f);
    EXPECT_FLOAT_EQ(Arms(), 2.0f);
    // The end pose has to stay in place after the clip has stopped, not fall back to the start.
    Frames(10);
    EXPECT_FLOAT_EQ(Height(), 1.0f);

    // An unknown name returns false on each call, but the warning is logged once for the two.
    EXPECT_FALSE(anim->Play("celebration3"));
    EXPECT_FALSE(anim->Play("celebration3"));
    EXPECT_EQ(log_.Count(LogLevel::Warning), 1);
}

TEST_F(AnimationTest, WrapModesDecideWhatComesAfterTheEnd) {
    using W = AnimationClip::WrapMode;
    // 75 frames are 1.25 s. Loop wraps that to 0.25, while PingPong is on its way down at 2 - 1.25
    // = 0.75. At 135 frames, 2.25 s, PingPong is rising again at 0.25. Once and ClampForever both
    // hold 1 and differ in whether the clip still counts as playing.
    struct Case {
        W wrap;
        int frames;  // at 60 a second; the clip rises from 0 to 1 over 1 s
        float height;
        bool playing;
    } cases[] = {{W::Loop, 75, 0.25f, true},     {W::PingPong, 75, 0.75f, true}, {W::PingPong, 135, 0.25f, true},
                 {W::Once, 75, 1.0f, false},     {W::ClampForever, 75, 1.0f, true}, {W::Once, 30, 0.5f, true}};
    auto* anim = GameObject::Create("lift")->AddComponent<Animation>();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.wrap)) + " after " + std::to_string(c.frames) + " frames");
        auto clip = AnimationClip::Parse(
            R"({"name": "rise", "tracks": [{"property": "localPosition",
                "keys": [{"time": 0, "value": [0, 0, 0]}, {"time": 1, "value": [0, 1, 0]}]}]})", "rise.json", "rise");
        clip->wrapMode = c.wrap;
        // The asset path carries the index of the case, so each clip is stored under its own key,
        // while the clip name stays "rise" for Play.
        anim->clips = {engine().assets().Add("animations/rise" + std::to_string(&c - cases) + ".json", std::move(clip))};
        anim->Play("rise");
        Frames(c.frames);
        EXPECT_NEAR(anim->transform().localPosition().y, c.height, 1e-3f);
        EXPECT_EQ(anim->IsPlaying("rise"), c.playing);
        // One component serves all cases, and Play lets a running clip go on, so the clip is
        // stopped before the next case starts from zero.
        anim->Stop();
    }
}

TEST_F(AnimationTest, PlayKeepsARunningClipAndRestartsAnEndedOne) {
    Animation* anim = LoadPassenger();
    Frames(15);
    anim->Play("idle");  // already playing: goes on
    Frames(15);
    // 30 frames in all, 0.5 s, is the top of the bob. Had the second Play restarted the clip, it
    // would be at 0.25 s and half as high.
    EXPECT_NEAR(Height(), 0.1f, 1e-4f);

    anim->Play("celebration2");
    // 40 frames are 0.67 s, past the clip's end at 0.5 s.
    Frames(40);
    ASSERT_FALSE(anim->isPlaying());
    anim->Play("celebration2");  // ended: from the start
    Frames(6);
    // 0.1 s at 2 units a second. A clip that had not restarted would still hold its last height of
    // 1.
    EXPECT_NEAR(Height(), 0.2f, 1e-4f);
}

TEST_F(AnimationTest, GameTimeDrivesItSoTimeScaleZeroAndDisablingFreezeIt) {
    Animation* anim = LoadPassenger();
    Frames(6);
    float at = Height();
    engine().time().timeScale = 0;
    Frames(30);
    // Compared exactly: with no game time passing, the pose must not drift at all.
    EXPECT_EQ(Height(), at);
    EXPECT_TRUE(anim->IsPlaying("idle"));

    engine().time().timeScale = 0.5f;
    Frames(18);  // 0.15 s of game time
    // 6 frames at full speed make 0.1 s, and 18 at half speed add 0.15 s; the frozen frames add
    // nothing.
    EXPECT_NEAR(anim->GetState("idle")->time, 0.25f, 1e-4f);

    anim->SetEnabled(false);
    Frames(30);
    // A disabled component keeps its state and its place in the clip instead of resetting them.
    EXPECT_NEAR(anim->GetState("idle")->time, 0.25f, 1e-4f);
}

TEST_F(AnimationTest, CrossFadeBlendsByWeightThenStopsTheOldClip) {
    // Automatic play is off, so idle starts from the explicit Play below.
    Animation* anim = LoadPassenger(false);
    anim->Play("idle");
    Frames(30);  // idle at its top: height 0.1
    anim->CrossFade("celebration2", 0.2f);
    Frames(6);  // 0.1 s: half way; idle at 0.6 s (0.08), celebration at 0.1 s (0.2)
    EXPECT_TRUE(anim->IsPlaying("idle"));
    EXPECT_NEAR(anim->GetState("idle")->weight, 0.5f, 1e-4f);
    // 0.04 from idle plus 0.1 from the celebration, 0.14 in all.
    EXPECT_NEAR(Height(), 0.5f * 0.08f + 0.5f * 0.2f, 1e-4f);
    EXPECT_NEAR(Nod(), 16.0f, 0.05f) << "only idle turns the head, so its value holds in full";

    // 13 frames since the fade began, one more than the 12 that 0.2 s takes, so the weights have
    // settled.
    Frames(7);  // past 0.2 s
    EXPECT_FALSE(anim->IsPlaying("idle"));
    EXPECT_TRUE(anim->IsPlaying("celebration2"));
    EXPECT_NEAR(anim->GetState("celebration2")->weight, 1.0f, 1e-6f);
    // The new clip has run since the fade started, not since it ended: 13/60 s at 2 units a second
    // is 0.433.
    EXPECT_NEAR(Height(), 0.2f + 7.0f / 60.0f * 2.0f, 1e-4f);
}

// Euler keys move each angle on its own, so 0 → 360 is a whole turn (a quaternion blend of the
// two ends would not move at all).
TEST_F(AnimationTest, RotationKeysTurnThroughEulerAngles) {
    auto clip = AnimationClip::Parse(R"({"wrapMode": "Loop", "tracks": [{"property": "localRotation",
        "keys": [{"time": 0, "value": [0, 0, 0]}, {"time": 1, "value": [0, 360, 0]}]}]})", "spin.json", "spin");
    auto* anim = GameObject::Create("wheel")->AddComponent<Animation>();
    anim->clip = engine().assets().Add("animations/spin.json", std::move(clip));
    // Without a name, Play uses the default clip set in the clip field.
    anim->Play();
    Frames(15);
    EXPECT_NEAR(anim->transform().localEulerAngles().y, 90.0f, 0.05f);
    // 45 frames in all, three quarters of the turn. Beyond 180 degrees the rotation must keep
    // going the same way round.
    Frames(30);
    EXPECT_NEAR(anim->transform().localEulerAngles().y, 270.0f, 0.05f);
}

TEST_F(AnimationTest, MissingChildIsReportedAndTheRestStillPlays) {
    auto clip = AnimationClip::Parse(kCelebration, "celebration.json", "celebration");
    auto* anim = GameObject::Create("lonely")->AddComponent<Animation>();
    anim->clip = engine().assets().Add("animations/c.json", std::move(clip));
    anim->Play();
    // The second Play must not repeat the warning about the missing child.
    anim->Play();
    Frames(15);
    // The object's own position track still runs, and is halfway up after 0.25 s.
    EXPECT_NEAR(anim->transform().localPosition().y, 0.5f, 1e-4f);
    EXPECT_EQ(log_.Count(LogLevel::Warning), 1);
    EXPECT_TRUE(log_.Contains(LogLevel::Warning, "Body/Arms"));
}

// Parse works on text alone, so these format tests need no engine fixture.
TEST(AnimationClipFormat, ErrorsNameTheFileAndThePlace) {
    struct Case {
        const char* text;
        const char* fragment;
    } cases[] = {
        {R"({"tracks": [], "speed": 2})", "unknown key 'speed'"},
        {R"({"wrapMode": "Bounce", "tracks": []})", "wrapMode: unknown wrap mode 'Bounce'"},
        {R"({"tracks": [{"property": "color", "keys": [{"time": 0, "value": [0, 0, 0]}]}]})",
         "tracks[0].property: unknown property 'color'"},
        {R"({"tracks": [{"property": "localScale", "keys": [{"time": 0, "value": [1, 1, 1]}, {"time": 0, "value": [2, 2, 2]}]}]})",
         "tracks[0].keys[1].time: key times must increase"},
        {R"({"tracks": [{"property": "localScale", "keys": [{"time": 0, "value": [1, 1]}]}]})",
         "tracks[0].keys[0].value: expected [x, y, z]"},
        {R"({"tracks": [{"property": "localScale", "keys": []}]})", "tracks[0].keys"},
        {R"({"tracks": )", "not valid JSON"},
    };
    for (const Case& c : cases) {
        try {
            AnimationClip::Parse(c.text, "animations/bad.json", "bad");
            ADD_FAILURE() << "parsed: " << c.text;
        } catch (const std::runtime_error& e) {
            std::string what = e.what();
            // Searching backwards from position 0 can match just at the start, so this checks that
            // the message begins with the file path.
            EXPECT_EQ(what.rfind("animations/bad.json: ", 0), 0u) << what;
            EXPECT_NE(what.find(c.fragment), std::string::npos) << what;
        }
    }
}

TEST(AnimationClipFormat, LengthDefaultsToTheLastKeyAndNameToTheFile) {
    auto clip = AnimationClip::Parse(R"({"tracks": [
        {"property": "localScale", "keys": [{"time": 0, "value": [1, 1, 1]}, {"time": 0.75, "value": [2, 2, 2]}]},
        {"path": "A", "property": "localPosition", "keys": [{"time": 0.25, "value": [0, 0, 0]}]}]})",
                                     "animations/wave.json", "wave");
    EXPECT_EQ(clip->name, "wave");
    // The latest key over all the tracks counts: 0.75 from the first, not 0.25 from the second.
    EXPECT_FLOAT_EQ(clip->length, 0.75f);
    EXPECT_EQ(clip->wrapMode, AnimationClip::WrapMode::Once);
    // Before its first key and after its last a track holds the end value.
    EXPECT_EQ(clip->tracks[1].Evaluate(0).x, 0.0f);
    EXPECT_EQ(clip->tracks[0].Evaluate(5).y, 2.0f);
}

}  // namespace
