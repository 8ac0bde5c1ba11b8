// The bus's engine note and horn, heard through the silent backend's record: the note follows
// the engine on and off, its pitch follows the engine's speed, and the horn does not stack.
#include "platform/vehicle/vehicle_audio.h"

#include <memory>
#include <string>

#include "platform/audio/audio.h"
#include "vehicle_fixture.h"

namespace {

using engine::AudioSource;
using engine::Input;
using engine::KeyCode;
using Voice = engine::SilentAudioBackend::Voice;
using Event = engine::SilentAudioBackend::Event;

class VehicleAudioTest : public testing_support::BusTest {
  protected:
    VehicleAudioTest() {
        audio_ =
            std::make_unique<engine::AudioSystem>(std::make_unique<engine::SilentAudioBackend>(), engine());
    }
    ~VehicleAudioTest() override { audio_.reset(); }  // before the engine its sources live in

    engine::SilentAudioBackend& record() { return *audio_->silentBackend(); }

    void LoadBusWithAudio() {
        LoadBus();
        sound = bus->gameObject().AddComponent<engine::VehicleAudio>();
        ASSERT_NE(sound->engineSource.get(), nullptr);
        ASSERT_NE(sound->hornSource.get(), nullptr);
    }
    const Voice* EngineVoice() { return record().FindVoice(sound->engineSource->GetInstanceID()); }
    int HornPlays() {
        int n = 0;
        for (const Event& e : record().log())
            n += e.kind == Event::Kind::Play && e.sourceId == sound->hornSource->GetInstanceID();
        return n;
    }
    void PressH() {
        Input::InjectKey(KeyCode::H, true);
        Frame();
        Input::InjectKey(KeyCode::H, false);
        Frame();
    }

    std::unique_ptr<engine::AudioSystem> audio_;
    engine::VehicleAudio* sound = nullptr;
};

TEST_F(VehicleAudioTest, EngineNoteLoopsWhileTheEngineRunsAndStopsWithIt) {
    LoadBusWithAudio();
    EXPECT_EQ(EngineVoice(), nullptr);

    // A normal start-up is silent until the engine actually runs.
    bus->StartEngine();
    Seconds(0.5f);
    EXPECT_EQ(EngineVoice(), nullptr);
    Seconds(0.6f);
    ASSERT_TRUE(bus->engineRunning);
    const Voice* v = EngineVoice();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->clip, "vehicleEngineHum");
    EXPECT_TRUE(v->params.loop);
    const engine::VoiceId first = v->id;  // a copy: the record's voice list changes under `v`
    Seconds(2);  // longer than the 1 s clip: it loops on the same voice, never restarted
    ASSERT_NE(EngineVoice(), nullptr);
    EXPECT_EQ(EngineVoice()->id, first);

    struct Case {
        const char* how;
        void (*stop)(engine::VehicleController&);
    } cases[] = {
        {"StopEngine", [](engine::VehicleController& b) { b.StopEngine(); }},
        {"engineRunning = false", [](engine::VehicleController& b) { b.engineRunning = false; }},
        {"empty tank", [](engine::VehicleController& b) { b.fuel = 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        bus->fuel = bus->fuelCapacity;
        bus->StartEngineInstantly();
        Frame();
        ASSERT_NE(EngineVoice(), nullptr);
        EXPECT_TRUE(sound->engineSource->isPlaying());
        c.stop(*bus);
        Frame();
        EXPECT_FALSE(bus->engineRunning);
        EXPECT_EQ(EngineVoice(), nullptr);
        EXPECT_FALSE(sound->engineSource->isPlaying());
    }
}

TEST_F(VehicleAudioTest, PitchStartsAtIdleAndClimbsSteadilyWithSpeedUpToTheMaximum) {
    LoadBusWithAudio();
    sound->idlePitch = 0.7f;  // not the defaults, so that the fields are what is heard
    sound->maxPitch = 1.5f;
    sound->idleVolume = 0.4f;
    auto* driver = Drive();
    driver->Set(0, 0);
    Seconds(1);
    ASSERT_NE(EngineVoice(), nullptr);
    // Near, not equal: the standing bus still creeps by millimetres a second on its springs,
    // and the controller's rpm counts that as road speed.
    EXPECT_NEAR(EngineVoice()->params.pitch, 0.7f, 1e-3f);
    EXPECT_FLOAT_EQ(EngineVoice()->params.gain, 0.4f);

    driver->Set(1, 0);
    float previous = 0.7f, atOneSecond = 0;
    for (int frame = 1; frame <= 45 * 60; ++frame) {
        Frame();
        const Voice* v = EngineVoice();
        ASSERT_NE(v, nullptr);
        ASSERT_GE(v->params.pitch, previous) << "frame " << frame << " at " << Kmh() << " km/h";
        ASSERT_LE(v->params.pitch, 1.5f);
        previous = v->params.pitch;
        if (frame == 1) {
            EXPECT_LT(previous, 0.72f) << "the pedal's step in rpm must not step the note";
        }
        if (frame == 60) atOneSecond = previous;
    }
    EXPECT_GT(atOneSecond, 0.75f);
    EXPECT_GT(Kmh(), 65);
    EXPECT_GT(previous, 1.45f);
    EXPECT_NEAR(EngineVoice()->params.gain, 1.0f, 1e-3f);

    // Off the pedal the note quietens to idle and falls as the bus slows.
    driver->Set(0, 0);
    Seconds(3);
    EXPECT_NEAR(EngineVoice()->params.gain, 0.4f, 1e-3f);
    EXPECT_LT(EngineVoice()->params.pitch, previous - 0.1f);
    // Pulling back while rolling forwards brakes: no load, however hard it is pulled.
    driver->Set(-1, 0);
    Seconds(0.5f);
    ASSERT_GT(Kmh(), 10);
    EXPECT_NEAR(EngineVoice()->params.gain, 0.4f, 1e-3f);
}

TEST_F(VehicleAudioTest, HornSoundsOncePerPressAndNeverOverItself) {
    LoadBusWithAudio();  // engine off: the horn does not need it
    PressH();
    EXPECT_EQ(HornPlays(), 1);
    ASSERT_TRUE(sound->hornSource->isPlaying());
    const Voice* v = record().FindVoice(sound->hornSource->GetInstanceID());
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->clip, "vehicleHorn");
    EXPECT_FALSE(v->params.loop);

    PressH();
    sound->Horn();
    EXPECT_EQ(HornPlays(), 1) << "pressed again while it still sounds";

    Until([&] { return !sound->hornSource->isPlaying(); }, 2);
    ASSERT_FALSE(sound->hornSource->isPlaying());
    PressH();
    EXPECT_EQ(HornPlays(), 2);

    // The key is the driver's: it reaches only the player's bus while the player may drive it.
    struct Case {
        bool playerVehicle, canControl;
        int plays;
    } cases[] = {{true, true, 1}, {false, true, 0}, {true, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("player vehicle ") + (c.playerVehicle ? "yes" : "no") + ", canControl " +
                     (c.canControl ? "yes" : "no"));
        Until([&] { return !sound->hornSource->isPlaying(); }, 2);
        engine::VehicleSceneManager::SetActivePlayerVehicle(c.playerVehicle ? bus : nullptr);
        bus->canControl = c.canControl;
        const int before = HornPlays();
        PressH();
        EXPECT_EQ(HornPlays() - before, c.plays);
        if (c.plays == 0) {
            sound->Horn();  // a binding or game code still can
            EXPECT_EQ(HornPlays() - before, 1);
        }
    }
}

// A looping note left behind by a removed component would sound for the rest of the scene.
TEST_F(VehicleAudioTest, RemovingTheComponentSilencesAndRemovesTheSoundObjectsItMade) {
    LoadBusWithAudio();
    bus->StartEngineInstantly();
    Frame();
    ASSERT_NE(EngineVoice(), nullptr);
    const engine::Ref<engine::GameObject> made = &sound->engineSource->gameObject();
    ASSERT_EQ(made->transform().parent(), &bus->transform());
    engine().Destroy(sound);
    Frame();
    EXPECT_TRUE(record().voices().empty()) << "silent from the frame the component goes";
    Frame();  // its OnDestroy runs in the end-of-frame flush, which frees what it queues next time
    EXPECT_FALSE(made);
    EXPECT_TRUE(bus->engineRunning);
}

}  // namespace
