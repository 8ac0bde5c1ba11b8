// Sources, one-shots, the listener and 3D falloff, checked through the silent backend's record.
#include <gtest/gtest.h>

#include "platform/audio/audio.h"
#include "support/engine_fixture.h"

using namespace engine;
using Played = SilentAudioBackend::Event;

namespace {

// Checks sources, one-shots and listeners without a sound device, by reading what a silent backend
// was told to play. The fixture builds an audio system over that backend, and the tests drive
// sources, step whole frames and then compare the backend's log (what was asked, in order) and its
// voices (what sounds now, with current gain, pan and pause). Expected frame counts come from clip
// length over pitch at 60 frames a second, rounded up. Listener volume and pause are static, so
// the fixture resets them after each test. The log and voices belong to the current audio system
// and go away with it.
class AudioTest : public testing_support::EngineTest {
protected:
    AudioTest() {
        RegisterAudioTypes(engine().types(), engine().assets());
        audio_ = std::make_unique<AudioSystem>(std::make_unique<SilentAudioBackend>(), engine());
        // 0.51 s and 0.2 s: lengths that do not fall on a frame boundary at 60 frames a second.
        horn = engine().assets().Add("sounds/horn", AudioClip::CreateTone("horn", 440, 0.51f));
        coin = engine().assets().Add("sounds/coin", AudioClip::CreateTone("coin", 1320, 0.2f));
    }
    // The system goes first, then the statics return to their defaults; a pause left on by one
    // test would hold the sources of the next.
    ~AudioTest() override {
        audio_.reset();
        AudioListener::volume = 1;
        AudioListener::pause = false;
    }

    // Needs a live audio_ with a silent backend: after audio_.reset() it must not be called until
    // a new system is in place.
    SilentAudioBackend& record() { return *audio_->silentBackend(); }

    // playOnAwake is off unless asked for, so a test's log holds just the plays it starts itself.
    AudioSource* Source(const std::string& name, AudioClip* clip, bool playOnAwake = false) {
        GameObject* o = GameObject::Create(name);
        o->SetActive(false);  // fields first, as a scene file sets them before the source wakes
        auto* s = o->AddComponent<AudioSource>();
        s->clip = clip;
        s->playOnAwake = playOnAwake;
        o->SetActive(true);
        return s;
    }
    AudioListener* Listener(const Vector3& at) {
        GameObject* o = GameObject::Create("camera");
        o->transform().SetPosition(at);
        return o->AddComponent<AudioListener>();
    }
    // Steps before it checks, so the smallest answer is 1: the number of the frame in which the
    // source was first seen silent. The limit of 600 frames is 10 s, far longer than either
    // fixture clip.
    int FramesUntilSilent(AudioSource* s, int limit = 600) {
        for (int i = 1; i <= limit; ++i) {
            Frame();
            if (!s->isPlaying()) return i;
        }
        // No expected count is negative, so a sound that never ends fails the comparison instead
        // of hanging the test.
        return -1;
    }

    // Held by pointer so that a test can destroy the system while its sources live on, and then
    // build another.
    std::unique_ptr<AudioSystem> audio_;
    AudioClip* horn;
    AudioClip* coin;
};

TEST_F(AudioTest, PlayAndOneShotAreRecordedWithWhatWasAskedFor) {
    AudioSource* s = Source("bus", horn);
    s->volume = 0.8f;
    s->pitch = 1.5f;
    s->loop = true;
    s->Play();
    s->PlayOneShot(coin, 0.5f);

    // Fatal on a mismatch, because the entries are indexed right after.
    ASSERT_EQ(record().log().size(), 2u);
    const Played& play = record().log()[0];
    EXPECT_EQ(play.kind, Played::Kind::Play);
    EXPECT_EQ(play.clip, "horn");
    EXPECT_EQ(play.source, "bus");
    EXPECT_EQ(play.sourceId, s->GetInstanceID());
    EXPECT_FLOAT_EQ(play.volume, 0.8f);
    EXPECT_FLOAT_EQ(play.pitch, 1.5f);
    EXPECT_TRUE(play.loop);
    EXPECT_FALSE(play.oneShot);

    // A one-shot never loops, whatever the source says, and scales the source's volume.
    const Played& shot = record().log()[1];
    EXPECT_EQ(shot.clip, "coin");
    EXPECT_TRUE(shot.oneShot);
    EXPECT_FALSE(shot.loop);
    // 0.8 from the source times 0.5 from the call. Nothing else scales the sound here, so the gain
    // is the same number.
    EXPECT_FLOAT_EQ(shot.volume, 0.4f);
    EXPECT_FLOAT_EQ(shot.gain, 0.4f);
    EXPECT_EQ(s->clip.get(), horn);  // a one-shot leaves the clip alone
}

// Sound runs on unscaled time: a pause menu at timeScale 0 does not hold it; pitch speeds it up.
TEST_F(AudioTest, NonLoopingClipStopsOnceItsLengthHasPlayedInRealTime) {
    // 0.51 s is 30.6 frames, so the clip is over in the 31st. At pitch 2 it is 15.3 frames, giving
    // 16, and at pitch 0.5 it is 61.2, giving 62. The timeScale column must not change any of
    // these.
    struct Case {
        float pitch, timeScale;
        int frames;  // 60 frames a second
    } cases[] = {{1, 1, 31}, {1, 0, 31}, {2, 1, 16}, {0.5f, 0.25f, 62}};
    for (const Case& c : cases) {
        SCOPED_TRACE("pitch " + std::to_string(c.pitch) + ", timeScale " + std::to_string(c.timeScale));
        engine().time().timeScale = c.timeScale;
        AudioSource* s = Source("bus", horn);
        s->pitch = c.pitch;
        s->Play();
        EXPECT_TRUE(s->isPlaying());
        EXPECT_EQ(FramesUntilSilent(s), c.frames);
        EXPECT_EQ(s->time(), 0.0f);
        EXPECT_EQ(record().FindVoice(s->GetInstanceID()), nullptr) << "the backend voice must be stopped too";
        DestroyImmediate(&s->gameObject());
    }
}

TEST_F(AudioTest, LoopingClipWrapsAndPlayRestartsIt) {
    AudioSource* s = Source("engine", horn);
    s->loop = true;
    s->Play();
    Frames(40);
    EXPECT_TRUE(s->isPlaying());
    // 40 frames are 0.667 s, one whole pass of 0.51 s and 0.157 s into the second.
    EXPECT_NEAR(s->time(), 40.0f / 60.0f - 0.51f, 1e-4f);

    s->Play();  // again: from the start, on a fresh voice
    EXPECT_EQ(s->time(), 0.0f);
    EXPECT_EQ(record().PlayedClips(), (std::vector<std::string>{"horn", "horn"}));
    // Two plays in the log but one voice left: the restart replaced the first voice rather than
    // adding to it.
    EXPECT_EQ(record().voices().size(), 1u);

    s->loop = false;  // the running clip now ends at its next end
    s->SetTime(0.45f);
    EXPECT_EQ(s->time(), 0.45f);
    // 0.06 s remain after the seek, which is 3.6 frames, so the end comes in the 4th.
    EXPECT_EQ(FramesUntilSilent(s), 4);
}

TEST_F(AudioTest, OneShotsOverlapAndStopCutsThemAll) {
    AudioSource* s = Source("wallet", coin);
    s->PlayOneShot(coin);
    Frames(6);
    s->PlayOneShot(coin);
    // The clip itself was never played; a running one-shot is enough to make the source count as
    // playing.
    EXPECT_TRUE(s->isPlaying());
    EXPECT_EQ(record().voices().size(), 2u);
    Frames(7);  // the first (0.2 s = 12 frames) is over, the second is not
    EXPECT_EQ(record().voices().size(), 1u);
    EXPECT_TRUE(s->isPlaying());

    // Looping, so the clip cannot end by itself and Stop has to cut it along with both one-shots.
    s->loop = true;
    s->Play();
    s->PlayOneShot(horn);
    s->Stop();
    EXPECT_FALSE(s->isPlaying());
    EXPECT_TRUE(record().voices().empty());
    int stops = 0;
    for (auto& e : record().log()) stops += e.kind == Played::Kind::Stop;
    EXPECT_EQ(stops, 4);  // the ended one-shot, then the other one-shot, the clip and the horn
}

TEST_F(AudioTest, PauseHoldsTimeAndUnPauseGoesOn) {
    AudioSource* s = Source("bus", horn);
    s->Play();
    s->PlayOneShot(coin);
    Frames(10);
    float at = s->time();
    s->Pause();
    // Longer than either sound has left (21 frames of the horn, 2 of the coin), so anything still
    // counting time would have ended.
    Frames(100);
    EXPECT_FALSE(s->isPlaying());
    EXPECT_EQ(s->time(), at);
    ASSERT_NE(record().FindVoice(s->GetInstanceID()), nullptr);
    EXPECT_TRUE(record().FindVoice(s->GetInstanceID())->params.paused);
    ASSERT_NE(record().FindVoice(s->GetInstanceID(), true), nullptr) << "a paused one-shot must not run out";

    s->UnPause();
    // 10 of the 30.6 frames were played before the pause; the remaining 20.6 end in the 21st.
    EXPECT_EQ(FramesUntilSilent(s), 21);
}

TEST_F(AudioTest, ListenerVolumeScalesAndListenerPauseHoldsEverySource) {
    Listener({0, 0, 0});
    AudioSource* a = Source("a", horn);
    AudioSource* b = Source("b", horn);
    a->volume = 0.5f;
    a->Play();
    b->Play();
    AudioListener::volume = 0.5f;
    AudioListener::pause = true;
    Frames(100);
    EXPECT_EQ(a->time(), 0.0f);
    // Unlike Pause on a source, the listener's pause leaves isPlaying true although time stands
    // still.
    EXPECT_TRUE(a->isPlaying() && b->isPlaying());
    const auto* voice = record().FindVoice(a->GetInstanceID());
    ASSERT_NE(voice, nullptr);
    EXPECT_TRUE(voice->params.paused);
    // Source volume 0.5 times listener volume 0.5. The change reaches a voice that was already
    // playing, even while it is held.
    EXPECT_FLOAT_EQ(voice->params.gain, 0.25f);

    AudioListener::pause = false;
    // The full 31 frames, since none of the 100 paused frames counted.
    EXPECT_EQ(FramesUntilSilent(b), 31);
}

TEST_F(AudioTest, SpatialSourcesFallOffWithDistanceFromTheListener) {
    using Mode = AudioSource::RolloffMode;
    // With minDistance 1 and maxDistance 10, logarithmic gain is 1 / distance with the distance
    // held to 1..10: 5 gives 0.2 and 40 gives 1/10. Linear gain is (10 - distance) / 9, so 5.5
    // gives 0.5 and 12 gives 0. The blend mixes that with the unspatial gain of 1: half of 1 plus
    // half of 0.5 is 0.75.
    struct Case {
        Mode mode;
        float blend, distance, gain;
    } cases[] = {
        {Mode::Logarithmic, 1, 0.5f, 1},  {Mode::Logarithmic, 1, 2, 0.5f},  {Mode::Logarithmic, 1, 5, 0.2f},
        {Mode::Logarithmic, 1, 40, 0.1f},  // stops falling at maxDistance
        {Mode::Linear, 1, 1, 1},          {Mode::Linear, 1, 5.5f, 0.5f},    {Mode::Linear, 1, 12, 0},
        {Mode::Logarithmic, 0.5f, 2, 0.75f},  // half 3D
        {Mode::Logarithmic, 0, 40, 1},        // 2D: distance does not matter
    };
    AudioListener* listener = Listener({10, 0, 0});
    for (const Case& c : cases) {
        SCOPED_TRACE("distance " + std::to_string(c.distance) + ", blend " + std::to_string(c.blend));
        AudioSource* s = Source("car", horn);
        s->rolloffMode = c.mode;
        s->spatialBlend = c.blend;
        s->minDistance = 1;
        s->maxDistance = 10;
        // Placed before Play, because the gain and pan are read straight afterwards with no frame
        // in between.
        s->transform().SetPosition({10 + c.distance, 0, 0});  // to the listener's right
        s->Play();
        const auto* voice = record().FindVoice(s->GetInstanceID());
        ASSERT_NE(voice, nullptr);
        EXPECT_NEAR(voice->params.gain, c.gain, 1e-5f);
        // A source directly to the right pans fully right, scaled by the blend; at blend 0 it
        // stays in the centre.
        EXPECT_NEAR(voice->params.pan, c.blend, 1e-5f);
        DestroyImmediate(&s->gameObject());
    }

    // The gain follows a moving source (or listener) frame by frame, and mute silences it.
    AudioSource* s = Source("car", horn);
    s->spatialBlend = 1;
    s->transform().SetPosition({12, 0, 0});
    s->Play();
    listener->transform().SetPosition({8, 0, 0});
    // The move is picked up by the frame update. The distance is now 12 - 8 = 4, so the gain drops
    // to 1/4.
    Frame();
    EXPECT_NEAR(record().FindVoice(s->GetInstanceID())->params.gain, 0.25f, 1e-5f);
    s->mute = true;
    Frame();
    EXPECT_EQ(record().FindVoice(s->GetInstanceID())->params.gain, 0.0f);
    // Mute takes the gain to 0 but does not stop the source.
    EXPECT_TRUE(s->isPlaying());
}

TEST_F(AudioTest, ListenerProblemsAreReportedOnceAndSoundGoesOn) {
    AudioSource* s = Source("car", horn);
    s->spatialBlend = 1;
    s->transform().SetPosition({100, 0, 0});
    s->loop = true;
    s->Play();
    Frames(3);
    EXPECT_EQ(record().FindVoice(s->GetInstanceID())->params.gain, 1.0f) << "no listener: heard without falloff";
    // Three frames without a listener give one warning, not three.
    EXPECT_EQ(log_.Count(LogLevel::Warning), 1);

    Listener({98, 0, 0});
    Listener({0, 0, 0});
    Frames(3);
    EXPECT_EQ(log_.Count(LogLevel::Warning), 2);
    EXPECT_TRUE(log_.Contains(LogLevel::Warning, "2 AudioListeners"));
    // 2 units from the listener at 98 gives 1/2; measured from the one at 0 it would be far
    // quieter.
    EXPECT_NEAR(record().FindVoice(s->GetInstanceID())->params.gain, 0.5f, 1e-5f) << "the first listener is heard";
}

TEST_F(AudioTest, SceneSourcePlaysOnAwakeAndStopsWhenDeactivated) {
    WriteAsset("sounds/beep.json", R"({"generator": "tone", "frequency": 880, "seconds": 0.3})");
    // The JSON leaves out playOnAwake, so the play recorded on load also pins its default to true.
    engine().LoadSceneFromText("s", R"({"objects": [
        {"id": "bus", "name": "Bus", "components": [
            {"type": "AudioSource", "clip": {"asset": "sounds/beep.json"}, "loop": true, "volume": 0.7,
             "spatialBlend": 1, "rolloffMode": "Linear", "maxDistance": 40}]},
        {"id": "cam", "name": "Camera", "components": [{"type": "AudioListener"}]}
    ]})", "scenes/s.json");
    GameObject* bus = engine().FindByName("Bus");
    auto* source = bus->GetComponent<AudioSource>();
    EXPECT_EQ(source->rolloffMode, AudioSource::RolloffMode::Linear);
    ASSERT_EQ(record().PlayedClips(), std::vector<std::string>{"beep"});
    EXPECT_FLOAT_EQ(record().log()[0].volume, 0.7f);
    EXPECT_NEAR(source->clip->length(), 0.3f, 1e-4f);

    bus->SetActive(false);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_TRUE(record().voices().empty());
    bus->SetActive(true);  // enabled again: plays again
    EXPECT_EQ(record().PlayedClips().size(), 2u);
}

TEST_F(AudioTest, BadSceneValuesNameTheField) {
    struct Case {
        const char* component;
        const char* fragment;
    } cases[] = {
        {R"({"type": "AudioSource", "rolloffMode": "Cubic"})", "rolloffMode"},
        {R"({"type": "AudioSource", "clip": {"asset": "sounds/missing.wav"}})", "sounds/missing.wav"},
    };
    // The message has to lead the reader from the file to the object's id and on to the bad value.
    // A load that succeeds is a non-fatal failure, so the remaining cases still run.
    for (const Case& c : cases) {
        std::string text = std::string(R"({"objects": [{"id": "horn", "components": [)") + c.component + "]}]}";
        try {
            engine().LoadSceneFromText("bad", text, "scenes/bad.json");
            ADD_FAILURE() << "loaded: " << c.component;
        } catch (const SceneError& e) {
            std::string what = e.what();
            EXPECT_NE(what.find("scenes/bad.json"), std::string::npos) << what;
            EXPECT_NE(what.find("horn"), std::string::npos) << what;
            EXPECT_NE(what.find(c.fragment), std::string::npos) << what;
        }
    }
}

TEST_F(AudioTest, PlayWithoutClipOrOnInactiveSourceWarnsOnceAndDoesNothing) {
    AudioSource* empty = Source("empty", nullptr);
    empty->Play();
    empty->Play();
    empty->PlayOneShot(nullptr);
    // This source has a clip, so being inactive is the one reason for Play to refuse.
    AudioSource* off = Source("off", horn);
    off->gameObject().SetActive(false);
    off->Play();
    EXPECT_TRUE(record().log().empty());
    EXPECT_FALSE(empty->isPlaying() || off->isPlaying());
    // Four refused calls but three warnings: the repeated Play on the empty source adds none.
    EXPECT_EQ(log_.Count(LogLevel::Warning), 3);
}

TEST_F(AudioTest, SystemGoingAwayStopsWhatPlays) {
    AudioSource* s = Source("bus", horn);
    s->loop = true;
    s->Play();
    audio_.reset();
    EXPECT_FALSE(s->isPlaying());
    // A new system starts clean: the old voice is not stopped in it, and play works again.
    audio_ = std::make_unique<AudioSystem>(std::make_unique<SilentAudioBackend>(), engine());
    s->Play();
    Frame();
    // One entry, the new Play. A Stop for the voice of the old system would have made it two.
    EXPECT_EQ(record().log().size(), 1u);
    EXPECT_TRUE(s->isPlaying());
}

}  // namespace
