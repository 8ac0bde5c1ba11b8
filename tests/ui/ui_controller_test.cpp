#include "ui/ui_controller.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "game/game_controller.h"
#include "game/game_types.h"
#include "platform/core/core.h"
#include "platform/physics/physics.h"
#include "platform/ui/ui.h"
#include "platform/vehicle/vehicle.h"
#include "support/engine_fixture.h"
#include "ui/info_box.h"

namespace {

using engine::GameObject;
using Orvane::Game::GameController;
using Orvane::UI::InfoBox;
using Orvane::UI::UIController;
using GameState = GameController::GameState;

// A HUD with every reference set. The panels that the HUD's start-up hides start active, the
// markers and modal panels inactive, as the driving scene has them.
const char* const kHudScene = R"({"objects": [
  {"id": "hud", "name": "Hud", "components": [{"type": "UIController",
     "buyGas": {"ref": "buyGas"}, "finishFailed": {"ref": "finishFailed"}, "finishSuccess": {"ref": "finishSuccess"},
     "finishSuccess1Star": {"ref": "star1"}, "finishSuccess2Star": {"ref": "star2"}, "finishSuccess3Star": {"ref": "star3"},
     "playLevel": {"ref": "playLevel"}, "damageIndicatior": {"ref": "damageMarker"}, "fuelIndicatior": {"ref": "fuelMarker"},
     "minimapIndicatior": {"ref": "minimapMarker"}, "pauseOverlay": {"ref": "pause"}, "timeDown": {"ref": "timeDown"},
     "timerCount": {"ref": "timerCount"}, "infoBox": {"ref": "info", "component": "InfoBox"},
     "damageFilledImage": {"ref": "damageBar", "component": "Image"},
     "fuelFilledImage": {"ref": "fuelBar", "component": "Image"},
     "countDownText": {"ref": "countDown", "component": "Text"}, "timerText": {"ref": "timer", "component": "Text"}}],
   "children": [
    {"id": "buyGas", "name": "BuyGas", "active": false},
    {"id": "finishFailed", "name": "FinishFailed"},
    {"id": "finishSuccess", "name": "FinishSuccess", "children": [
      {"id": "star1", "name": "Star1", "active": false}, {"id": "star2", "name": "Star2", "active": false},
      {"id": "star3", "name": "Star3", "active": false}]},
    {"id": "playLevel", "name": "PlayLevel"},
    {"id": "damageMarker", "name": "DamageMarker", "active": false},
    {"id": "fuelMarker", "name": "FuelMarker", "active": false},
    {"id": "minimapMarker", "name": "MinimapMarker", "active": false},
    {"id": "pause", "name": "Pause", "active": false},
    {"id": "timeDown", "name": "TimeDown"},
    {"id": "timerCount", "name": "TimerCount"},
    {"id": "info", "name": "InfoBox", "active": false,
     "components": [{"type": "InfoBox", "infoText": {"ref": "infoText", "component": "Text"}}],
     "children": [{"id": "infoText", "name": "InfoText", "rect": {}, "components": [{"type": "Text"}]}]},
    {"id": "damageBar", "name": "DamageBar", "rect": {}, "components": [{"type": "Image"}]},
    {"id": "fuelBar", "name": "FuelBar", "rect": {}, "components": [{"type": "Image"}]},
    {"id": "countDown", "name": "CountDown", "rect": {}, "components": [{"type": "Text"}]},
    {"id": "timer", "name": "Timer", "rect": {}, "components": [{"type": "Text"}]}]}]})";

class UIControllerTest : public testing_support::EngineTest {
protected:
    UIControllerTest() {
        engine::RegisterUiTypes(engine().types());
        Orvane::Game::RegisterGameTypes(engine().types());
        Orvane::UI::RegisterHudTypes(engine().types());
        engine::PreferenceStore::SetCurrent(&store_);
    }
    ~UIControllerTest() override { engine::PreferenceStore::SetCurrent(nullptr); }

    // Loads the HUD and runs its first frame (its start-up).
    UIController& Load(const char* json = kHudScene) {
        engine().LoadSceneFromText("hud", json, "scenes/hud.json");
        Frame();
        EXPECT_NE(UIController::Instance(), nullptr);
        return *UIController::Instance();
    }
    // Whether the object is active; inactive objects are not found by name, so look below the HUD.
    bool Active(const std::string& name) {
        engine::Transform* t = FindBelowHud(name);
        EXPECT_NE(t, nullptr) << name;
        return t && t->gameObject().activeSelf();
    }
    engine::Transform* FindBelowHud(const std::string& name) {
        GameObject* hud = engine().FindByName("Hud");
        if (!hud) return nullptr;
        if (engine::Transform* t = hud->transform().Find(name)) return t;
        return hud->transform().Find("FinishSuccess/" + name);
    }
    std::string TextOf(const std::string& name) {
        engine::Transform* t = FindBelowHud(name);
        if (!t) t = FindBelowHud("InfoBox")->Find(name);
        return t->gameObject().GetComponent<engine::Text>()->text;
    }

    engine::PreferenceStore store_;
};

using Switch = void (UIController::*)(bool);
const std::vector<std::pair<Switch, std::string>> kSwitches = {
    {&UIController::ShowBuyGas, "BuyGas"},
    {&UIController::ShowFinishFailed, "FinishFailed"},
    {&UIController::ShowFinishSuccess, "FinishSuccess"},
    {&UIController::ShowFinishSuccess1Star, "Star1"},
    {&UIController::ShowFinishSuccess2Star, "Star2"},
    {&UIController::ShowFinishSuccess3Star, "Star3"},
    {&UIController::ShowPlayLevel, "PlayLevel"},
    {&UIController::ShowFuelIndicator, "FuelMarker"},
    {&UIController::ShowMinimapIndicator, "MinimapMarker"},
    {&UIController::ShowPauseOverlay, "Pause"},
    {&UIController::ShowTimeDown, "TimeDown"},
    {&UIController::ShowTimer, "TimerCount"},
};

TEST_F(UIControllerTest, StartUpHidesTheFinishPanelsAndBothTimeDisplaysOnly) {
    Load();
    EXPECT_FALSE(Active("FinishFailed"));
    EXPECT_FALSE(Active("FinishSuccess"));
    EXPECT_FALSE(Active("TimerCount"));
    EXPECT_FALSE(Active("TimeDown"));
    EXPECT_TRUE(Active("PlayLevel"));
}

TEST_F(UIControllerTest, EachSwitchDrivesItsOwnObject) {
    UIController& hud = Load();
    for (const auto& [show, name] : kSwitches) {
        SCOPED_TRACE(name);
        (hud.*show)(true);
        EXPECT_TRUE(Active(name));
        (hud.*show)(false);
        EXPECT_FALSE(Active(name));
        (hud.*show)(true);
        EXPECT_TRUE(Active(name));
    }
    // Every object was switched by its own operation and no other: the damage marker, which no
    // operation drives, is untouched.
    EXPECT_FALSE(Active("DamageMarker"));
}

TEST_F(UIControllerTest, MissingReferencesDoNothing) {
    UIController& hud = Load(R"({"objects": [{"id": "hud", "name": "Hud", "components": [{"type": "UIController"}]}]})");
    for (const auto& [show, name] : kSwitches) {
        (hud.*show)(true);
        (hud.*show)(false);
    }
    hud.SetCountDownText("3");
    hud.SetTimerText("00:00");
    hud.ShowInfoBox("dropped", true);
    EXPECT_FALSE(hud.InfoBoxCoolDown());  // a dropped message starts no cool-down
    Frame();
    EXPECT_EQ(log_.Count(engine::LogLevel::Error), 0);
}

TEST_F(UIControllerTest, TimerTextsAsTheGameControllerWritesThem) {
    UIController& hud = Load();
    hud.SetCountDownText("2");
    EXPECT_EQ(TextOf("CountDown"), "2");

    // The controller's time limit, run for one frame from just above the wanted time left.
    GameController* game = engine().CreateGameObject("Game")->AddComponent<GameController>();
    const float dt = engine::Time::deltaTime();
    const std::vector<std::tuple<float, float, std::string>> cases = {
        {9, 5.5f, "09:05"}, {10, 12.2f, "10:12"}, {0, 9.9f, "00:09"}, {1, 59.0f, "01:59"}};
    for (const auto& [minutes, seconds, text] : cases) {
        SCOPED_TRACE(text);
        game->minutes = minutes;
        game->seconds = seconds + dt;
        game->TimeDown();
        EXPECT_EQ(TextOf("Timer"), text);
    }
}

TEST_F(UIControllerTest, InfoBoxShowsAndActivatesTheBox) {
    UIController& hud = Load();
    hud.ShowInfoBox("line one\nline two", true);
    EXPECT_TRUE(Active("InfoBox"));
    EXPECT_EQ(TextOf("InfoText"), "line one\nline two");
    EXPECT_TRUE(Active("MinimapMarker"));
    EXPECT_TRUE(hud.InfoBoxCoolDown());
}

TEST_F(UIControllerTest, InfoBoxHidesAfterItsTimeAndNeverShowsThroughAPanel) {
    UIController& hud = Load();
    InfoBox* box = hud.infoBox.get();
    ASSERT_NE(box, nullptr);
    box->showSeconds = 3;
    hud.ShowInfoBox("first", true);
    Frames(2 * 60);
    EXPECT_TRUE(Active("InfoBox"));
    // A later message (after the cool-down) gets the whole time again.
    Frames(4 * 60);
    EXPECT_FALSE(Active("InfoBox")) << "the box stayed up past its time";
    hud.ShowInfoBox("second", true);
    Frames(2 * 60);
    box->ShowInfo("third");  // straight to the box, as a scene button may
    Frames(2 * 60);
    EXPECT_TRUE(Active("InfoBox")) << "a new message did not restart the box's time";
    Frames(62);
    EXPECT_FALSE(Active("InfoBox"));

    // A modal panel's overlay puts the box away at once, whatever time it had left.
    box->ShowInfo("behind a panel");
    hud.ShowPauseOverlay(true);
    Frame();
    EXPECT_FALSE(Active("InfoBox"));
    box->ShowInfo("while the panel is up");
    Frame();
    EXPECT_FALSE(Active("InfoBox"));
    hud.ShowPauseOverlay(false);
    box->ShowInfo("after it");
    Frame();
    EXPECT_TRUE(Active("InfoBox"));
}

// A caller repeating a warning every frame, as the end stop does while points are missing.
TEST_F(UIControllerTest, RepeatedWarningGetsThroughOncePerCoolDown) {
    UIController& hud = Load();
    std::vector<long long> shown, markerOff;
    for (long long frame = 0; frame < 60 * 12; ++frame) {
        if (!Active("MinimapMarker")) markerOff.push_back(frame);
        const std::string message = "WARNING " + std::to_string(frame);
        hud.ShowInfoBox(message, true);
        if (TextOf("InfoText") == message) shown.push_back(frame);
        Frame();
    }
    // Shown at 0 s, then by the first call after each 5 s cool-down ends; the marker is off only
    // from the end of a cool-down to the next accepted message.
    ASSERT_EQ(shown.size(), 3u);
    ASSERT_EQ(markerOff.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(shown[i], 300 * static_cast<long long>(i), 1);
        EXPECT_EQ(markerOff[i], shown[i]);
    }
}

TEST_F(UIControllerTest, DroppedMessageIgnoresItsIndicatorAndTheCoolDownEndsTheMarker) {
    UIController& hud = Load();
    hud.ShowInfoBox("first", true);
    Frames(60);
    hud.ShowInfoBox("second", false);  // dropped: neither the text nor the marker change
    EXPECT_EQ(TextOf("InfoText"), "first");
    EXPECT_TRUE(Active("MinimapMarker"));
    Frames(4 * 60 - 6);  // 4.9 s after the first message
    EXPECT_TRUE(hud.InfoBoxCoolDown());
    EXPECT_TRUE(Active("MinimapMarker"));
    Frames(12);  // 5.1 s
    EXPECT_FALSE(hud.InfoBoxCoolDown());
    EXPECT_FALSE(Active("MinimapMarker"));
    hud.ShowInfoBox("third", false);
    EXPECT_EQ(TextOf("InfoText"), "third");
    EXPECT_FALSE(Active("MinimapMarker"));
}

TEST_F(UIControllerTest, CoolDownStandsStillWhileTheGameIsPaused) {
    UIController& hud = Load();
    hud.ShowInfoBox("paused", true);
    engine().time().timeScale = 0;
    Frames(60 * 20);
    EXPECT_TRUE(hud.InfoBoxCoolDown());
    engine().time().timeScale = 1;
    Frames(5 * 60 + 2);
    EXPECT_FALSE(hud.InfoBoxCoolDown());
}

TEST_F(UIControllerTest, NewestControllerWinsAndTheSubscriptionFollowsCreationAndDestruction) {
    const size_t before = GameController::OnGameStateChanged.size();
    UIController& first = Load();
    EXPECT_EQ(GameController::OnGameStateChanged.size(), before + 1);
    engine::Ref<GameObject> firstObject = &first.gameObject();

    // Disabling leaves the subscription alone.
    first.SetEnabled(false);
    EXPECT_EQ(GameController::OnGameStateChanged.size(), before + 1);

    GameObject* other = engine().CreateGameObject("Hud2");
    auto* second = other->AddComponent<UIController>();
    EXPECT_FALSE(firstObject);  // gone inside the newcomer's creation
    EXPECT_EQ(UIController::Instance(), second);
    EXPECT_EQ(GameController::OnGameStateChanged.size(), before + 1);

    engine().Destroy(other);
    Frame();
    EXPECT_EQ(UIController::Instance(), nullptr);
    EXPECT_EQ(GameController::OnGameStateChanged.size(), before);
}

// Counts how often its object is really switched on.
class EnableCounter : public engine::Component {
public:
    int enables = 0;
    void OnEnable() override { ++enables; }
};

// The HUD with a parked bus (engine off, so its fuel stays as the test sets it) as the package's
// active player vehicle; the game state is announced as the game controller announces it.
class VehicleWatchTest : public UIControllerTest {
protected:
    VehicleWatchTest() {
        hud = &Load();
        GameObject* bus = engine().CreateGameObject("Bus");
        bus->AddComponent<engine::Rigidbody>();
        vehicle = bus->AddComponent<engine::VehicleController>();
        vehicle->fuelCapacity = 60;
        vehicle->fuel = 60;
        engine::VehicleSceneManager::SetActivePlayerVehicle(vehicle);
    }
    void Announce(GameState state) { GameController::OnGameStateChanged.Raise(state); }
    engine::Image& Bar(const std::string& name) { return *FindBelowHud(name)->gameObject().GetComponent<engine::Image>(); }

    UIController* hud = nullptr;
    engine::VehicleController* vehicle = nullptr;
};

TEST_F(VehicleWatchTest, FuelBarAndMarkerFollowTheTankWhileStarted) {
    vehicle->fuel = 30;
    Frame();
    EXPECT_EQ(Bar("FuelBar").fillAmount(), 1);  // nothing watched before play starts

    Announce(GameState::Started);
    EXPECT_EQ(hud->ActivePlayerVehicle(), vehicle);
    const std::vector<std::pair<float, bool>> cases = {{30, false}, {10, false}, {9.99f, true}, {45, false}, {0.5f, true}};
    for (const auto& [fuel, marker] : cases) {
        SCOPED_TRACE(fuel);
        vehicle->fuel = fuel;
        Frame();
        EXPECT_FLOAT_EQ(Bar("FuelBar").fillAmount(), fuel / 60);
        EXPECT_EQ(Active("FuelMarker"), marker);
    }

    // Leaving Started ends the watch; the bar and marker keep their last values.
    Announce(GameState::Finished);
    EXPECT_EQ(hud->ActivePlayerVehicle(), nullptr);
    vehicle->fuel = 40;
    Frames(3);
    EXPECT_FLOAT_EQ(Bar("FuelBar").fillAmount(), 0.5f / 60);
    EXPECT_TRUE(Active("FuelMarker"));
}

// The bar shows the fuel panel's two states, so after a repair both read whole again.
TEST_F(VehicleWatchTest, DamageBarDropsToHalfAndFillsAgainAfterARepair) {
    Announce(GameState::Started);
    Frame();
    EXPECT_EQ(Bar("DamageBar").fillAmount(), 1);
    vehicle->repaired = false;
    Frame();
    EXPECT_EQ(Bar("DamageBar").fillAmount(), 0.5f);
    vehicle->repaired = true;
    Frame();
    EXPECT_EQ(Bar("DamageBar").fillAmount(), 1);
    EXPECT_FALSE(Active("DamageMarker"));
}

// An empty tank strands the bus in every state in which the player drives: the free drive and
// boarding (Starting) as well as the route (Started). Once play has ended it opens nothing.
TEST_F(VehicleWatchTest, EmptyTankOpensThePanelInEveryDrivingStateAndReopensItWhenClosed) {
    GameObject& panel = FindBelowHud("BuyGas")->gameObject();
    auto* counter = panel.AddComponent<EnableCounter>();
    for (GameState state : {GameState::Starting, GameState::Started}) {
        SCOPED_TRACE(static_cast<int>(state));
        panel.SetActive(false);
        counter->enables = 0;
        vehicle->fuel = 60;
        Announce(state);
        Frames(2);
        EXPECT_FALSE(Active("BuyGas"));
        vehicle->fuel = 0;
        Frames(5);
        EXPECT_TRUE(Active("Pause"));
        EXPECT_TRUE(Active("BuyGas"));
        EXPECT_EQ(counter->enables, 1);  // held open, not switched off and on every frame

        // Closed without refuelling: back on the next frame.
        panel.SetActive(false);
        Frame();
        EXPECT_TRUE(Active("BuyGas"));
        EXPECT_EQ(counter->enables, 2);
    }

    for (GameState state : {GameState::Failed, GameState::Finished}) {
        SCOPED_TRACE(static_cast<int>(state));
        Announce(state);
        panel.SetActive(false);
        Frames(3);
        EXPECT_FALSE(Active("BuyGas"));
    }
}

// The endless mode announces Starting before it creates the vehicle: the watch takes the vehicle
// that becomes active afterwards.
TEST_F(VehicleWatchTest, AVehicleCreatedAfterTheAnnouncementIsWatched) {
    engine::VehicleSceneManager::SetActivePlayerVehicle(nullptr);
    engine().Destroy(&vehicle->gameObject());
    Frame();
    Announce(GameState::Starting);
    EXPECT_EQ(hud->ActivePlayerVehicle(), nullptr);
    GameObject* bus = engine().CreateGameObject("NewBus");
    bus->AddComponent<engine::Rigidbody>();
    auto* created = bus->AddComponent<engine::VehicleController>();
    engine::VehicleSceneManager::SetActivePlayerVehicle(created);
    created->fuel = 0;
    Frame();
    EXPECT_EQ(hud->ActivePlayerVehicle(), created);
    EXPECT_TRUE(Active("BuyGas"));
}

TEST_F(VehicleWatchTest, TheVehicleIsTheOneActiveWhenPlayStarts) {
    Announce(GameState::Started);
    GameObject* other = engine().CreateGameObject("OtherBus");
    other->AddComponent<engine::Rigidbody>();
    auto* later = other->AddComponent<engine::VehicleController>();
    engine::VehicleSceneManager::SetActivePlayerVehicle(later);
    EXPECT_EQ(hud->ActivePlayerVehicle(), vehicle);
    Announce(GameState::Started);  // every assignment is announced, also of the same state
    EXPECT_EQ(hud->ActivePlayerVehicle(), later);
    // A destroyed vehicle simply ends the watch.
    engine().Destroy(other);
    Frame();
    EXPECT_EQ(hud->ActivePlayerVehicle(), nullptr);
}

}  // namespace
