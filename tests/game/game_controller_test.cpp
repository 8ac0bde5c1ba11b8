/*
 * Runs the game controller in a test engine and checks its fields, static events and stored
 * preferences. Scenes come from JSON text, and time moves only when a test steps frames. Loading
 * creates the controller and sets its fields; the first frame runs its start-up, so tests prepare
 * preferences and stop indices before that frame and read the results after it. The controller
 * instance, the two events and the current preference store are static, so whatever a test
 * attaches to them has to be detached or put back before the test ends.
 */
#include "game/game_controller.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "game/bus_stop.h"
#include "game/game_types.h"
#include "game/level.h"
#include "platform/core/core.h"
#include "progress/player_prefs_util.h"
#include "progress/string_cipher_util.h"
#include "support/engine_fixture.h"

namespace {

using engine::GameObject;
using Orvane::Game::BusStop;
using Orvane::Game::GameController;
using Orvane::Game::Level;
using Orvane::Utils::PlayerPrefsUtil;
using Orvane::Utils::StringCipherUtil;
using GameMode = GameController::GameMode;
using GameState = GameController::GameState;

// Cipher texts from the OpenSSL command-line tool (see string_cipher_util_test.cpp).
const std::string gameModeName =  // "Game_1_0_GameMode"
    "86-DC-AB-13-16-2B-7F-8B-EE-27-3F-25-FB-C2-6C-72-49-F8-0D-B1-0C-7C-05-1C-05-49-E6-02-B4-F4-76-29";
// Stands for the stored value "1"; the headless test at the end compares it with the file's
// content and also decrypts it.
const std::string text1 = "C2-5D-BC-8C-5B-BE-52-84-F6-0B-0B-97-4B-AF-55-07";

// No levels, vehicles or stop containers, so start-up has no container to reject and the fields
// keep their defaults.
const char* const controllerOnlyScene = R"({"objects": [
  {"id": "gc", "name": "Game", "components": [{"type": "GameController"}]}]})";

// Every assignment the two static events report while it lives.
struct EventLog {
    std::vector<GameMode> modes;
    std::vector<GameState> states;
    // Handles returned by Add; Remove needs them to detach exactly these two handlers.
    engine::Connection modeConnection, stateConnection;

    // The handlers capture this, so a log has to stay where it was built: a copy would share the
    // connections but not receive the events.
    EventLog() {
        modeConnection = GameController::OnGameModeChanged.Add([this](GameMode m) { modes.push_back(m); });
        stateConnection = GameController::OnGameStateChanged.Add([this](GameState s) { states.push_back(s); });
    }
    // The events outlive the log; a handler left behind would push into destroyed vectors at the
    // next assignment.
    ~EventLog() {
        GameController::OnGameModeChanged.Remove(modeConnection);
        GameController::OnGameStateChanged.Remove(stateConnection);
    }
};

// Returns a path without creating it. The process id separates parallel test processes and the
// counter separates calls, whatever name they pass: in process 4242 the first call with "gc-pause"
// ends in gc-pause-4242-0, and the next call's path ends in 4242-1.
std::filesystem::path ScratchDir(const char* what) {
    static int counter = 0;
    auto dir = std::filesystem::temp_directory_path() /
               ("citybus-" + std::string(what) + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    // Process ids get reused, so a directory from an earlier run may still hold preferences. A
    // missing path is no error here.
    std::filesystem::remove_all(dir);
    return dir;
}

// The game's types registered, and a store of the test's own as the current one.
class GameControllerTest : public testing_support::EngineTest {
protected:
    // Scene text names components by type, so registration has to come before any Load. Members
    // are built before this body runs, so memoryStore already exists when its address is handed
    // over.
    GameControllerTest() {
        Orvane::Game::RegisterGameTypes(engine().types());
        engine::PreferenceStore::SetCurrent(&memoryStore);
    }
    // Runs before the members are destroyed, so the current pointer never refers to a dead
    // memoryStore.
    ~GameControllerTest() override { engine::PreferenceStore::SetCurrent(nullptr); }

    void Load(const std::string& json) { engine().LoadSceneFromText("test", json, "test.json"); }
    // Needs a live controller: EXPECT_NE records a failure but does not return. Fetch the
    // reference again after each Load or after adding another controller, because the older one is
    // destroyed.
    GameController& Controller() {
        EXPECT_NE(GameController::Instance(), nullptr);
        return *GameController::Instance();
    }
    BusStop& Stop(const std::string& name) {
        GameObject* o = engine().FindByName(name);
        EXPECT_NE(o, nullptr) << name;
        return *o->GetComponent<BusStop>();
    }

    engine::PreferenceStore memoryStore;
};

// No frame is run here, so everything checked comes from loading alone, before start-up could
// change it.
TEST_F(GameControllerTest, SceneFileSetsTheReflectedFields) {
    // The vehicles list below refers to this file, so it is written before the scene is loaded.
    WriteAsset("prefabs/bus.json", R"({"id": "bus", "name": "Bus", "tag": "Player"})");
    Load(R"({"objects": [
      {"id": "spawn", "name": "Spawn", "transform": {"position": [5, 0, 0]}},
      {"id": "a", "name": "A", "components": [{"type": "BusStop"}]},
      {"id": "b", "name": "B", "components": [{"type": "BusStop"}]},
      {"id": "l0", "name": "L0", "components": [{"type": "Level", "start": {"ref": "a", "component": "BusStop"},
                                                  "end": {"ref": "b", "component": "BusStop"}}]},
      {"id": "r0", "name": "R0", "components": [{"type": "Level", "coins": 40}]},
      {"id": "truck", "name": "Truck"},
      {"id": "gc", "name": "Game", "components": [{"type": "GameController",
         "timeLimit": true, "minutes": 2, "seconds": 30.5, "defaultSpawnPoint": {"ref": "spawn"},
         "vehicles": [{"asset": "prefabs/bus.json"}, {"ref": "truck"}],
         "levels": [{"ref": "l0", "component": "Level"}],
         "stopContainers": [{"stops": [{"ref": "a", "component": "BusStop"}, {"ref": "b", "component": "BusStop"}],
                             "infiniteLevels": [{"ref": "r0", "component": "Level"}]}],
         "selectedLevel": {"ref": "r0", "component": "Level"}}]}]})");
    GameController& gc = Controller();
    EXPECT_TRUE(gc.timeLimit);
    EXPECT_EQ(gc.minutes, 2.f);
    // Exact comparison works because 2 and 30.5 have exact float representations.
    EXPECT_EQ(gc.seconds, 30.5f);
    // The reference names only an object, and the field receives that object's transform; in the
    // vehicles list the same form yields the object itself.
    EXPECT_EQ(gc.defaultSpawnPoint.get(), &engine().FindByName("Spawn")->transform());
    ASSERT_EQ(gc.vehicles.size(), 2u);
    EXPECT_EQ(gc.vehicles[0]->name(), "Bus");
    // An asset reference gives a template, while the second entry is the live scene object.
    EXPECT_TRUE(gc.vehicles[0]->isTemplate());
    EXPECT_EQ(gc.vehicles[1].get(), engine().FindByName("Truck"));
    ASSERT_EQ(gc.levels.size(), 1u);
    EXPECT_EQ(gc.levels[0]->start.get(), &Stop("A"));
    ASSERT_EQ(gc.stopContainers.size(), 1u);
    EXPECT_EQ(gc.stopContainers[0].stops[1].get(), &Stop("B"));
    ASSERT_EQ(gc.stopContainers[0].infiniteLevels.size(), 1u);
    // Both fields name r0 and have to resolve to one shared component, not to two equal ones.
    EXPECT_EQ(gc.selectedLevel.get(), gc.stopContainers[0].infiniteLevels[0].get());
    EXPECT_EQ(gc.selectedLevel->coins, 40);

    // What a controller holds when the scene sets nothing.
    GameController* bare = GameObject::Create("Bare")->AddComponent<GameController>();
    // Adding this controller destroyed the scene's one, so gc must not be used from here on. No
    // frame has run for the new one, so these are its values before start-up.
    EXPECT_FALSE(bare->timeLimit);
    EXPECT_EQ(bare->minutes, 0.f);
    EXPECT_EQ(bare->seconds, 59.f);
    EXPECT_TRUE(bare->levels.empty() && bare->vehicles.empty() && bare->stopContainers.empty());
    EXPECT_FALSE(bare->selectedLevel);
    EXPECT_EQ(bare->Mode(), GameMode::Levels);
    EXPECT_EQ(bare->State(), GameState::Starting);
    EXPECT_EQ(bare->PreviousState(), GameState::Starting);
}

// Nothing saved, or 0, keeps Levels and raises no mode event. Other values end in Infinite through
// the route offer: a saved 2 gives one Infinite event, is stored back as 1, and sets the stored
// active level to -1, while ActiveLevelNum() stays 0.
TEST_F(GameControllerTest, StartUpFollowsTheSavedMode) {
    struct Case {
        std::optional<int> saved;
        GameMode mode;
        std::vector<GameMode> modeEvents;
        int storedMode;  // read back through PlayerPrefsUtil
        int storedActiveLevel;
    };
    const Case cases[] = {
        {std::nullopt, GameMode::Levels, {}, 0, 0},
        {0, GameMode::Levels, {}, 0, 0},
        {1, GameMode::Infinite, {GameMode::Infinite}, 1, -1},
        {2, GameMode::Infinite, {GameMode::Infinite}, 1, -1},
        {7, GameMode::Infinite, {GameMode::Infinite}, 1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.saved ? std::to_string(*c.saved) : "nothing saved");
        // The store is shared by all passes, and the previous case may have left a mode and an
        // active level in it.
        memoryStore.DeleteAll();
        if (c.saved) PlayerPrefsUtil::SetGameMode(*c.saved);
        // Attached before Load so that an event raised during loading would be caught too.
        EventLog events;
        Load(controllerOnlyScene);
        EXPECT_TRUE(events.states.empty()) << "nothing happens before the first frame";

        Frame();
        GameController& gc = Controller();
        EXPECT_EQ(gc.Mode(), c.mode);
        EXPECT_EQ(events.modes, c.modeEvents);
        // Once by the start-up itself, once by the level load or the route offer.
        EXPECT_EQ(events.states, (std::vector<GameState>{GameState::Starting, GameState::Starting}));
        EXPECT_EQ(gc.State(), GameState::Starting);
        EXPECT_EQ(gc.PreviousState(), GameState::Starting);
        EXPECT_EQ(PlayerPrefsUtil::GameMode(), c.storedMode);
        EXPECT_EQ(PlayerPrefsUtil::ActiveLevel(), c.storedActiveLevel);
        EXPECT_EQ(gc.ActiveLevelNum(), 0);
        // Reading the mode gives 0 both for a missing entry and for a stored 0; only a lookup of
        // the raw, enciphered key tells them apart.
        if (!c.saved) {
            EXPECT_FALSE(memoryStore.HasKey(gameModeName)) << "the start-up stores no mode";
        }
    }
}

TEST_F(GameControllerTest, EveryAssignmentIsBroadcastWithTheNewValueInPlace) {
    Load(controllerOnlyScene);
    Frame();
    GameController& gc = Controller();
    // Only the do-nothing subscriber remains between tests.
    EXPECT_EQ(GameController::OnGameStateChanged.size(), 1u);
    EXPECT_EQ(GameController::OnGameModeChanged.size(), 1u);

    // One list for all subscribers, so it also records their order. "a1" means subscriber a got
    // state 1; "!stale" is appended if the controller still reports another value during the
    // event.
    std::vector<std::string> seen;
    auto a = GameController::OnGameStateChanged.Add([&](GameState s) {
        seen.push_back("a" + std::to_string(static_cast<int>(s)) + (gc.State() == s ? "" : "!stale"));
    });
    auto b = GameController::OnGameStateChanged.Add([&](GameState s) { seen.push_back("b"); });
    auto m = GameController::OnGameModeChanged.Add([&](GameMode mode) {
        // Stored before the event: a subscriber that reads the saved mode sees the new one.
        seen.push_back("m" + std::to_string(PlayerPrefsUtil::GameMode()) + (gc.Mode() == mode ? "" : "!stale"));
    });

    // Each assignment moves the current value into the previous one, even when they are equal:
    // Starting, Started, Started, Failed leaves Starting, then Started, then Started as the
    // previous state.
    gc.SetState(GameState::Started);
    EXPECT_EQ(gc.PreviousState(), GameState::Starting);
    gc.SetState(GameState::Started);  // the same value again is an assignment too
    EXPECT_EQ(gc.PreviousState(), GameState::Started);
    gc.SetState(GameState::Failed);
    EXPECT_EQ(gc.PreviousState(), GameState::Started);
    gc.SetMode(GameMode::FreeRide);
    gc.SetMode(GameMode::FreeRide);
    EXPECT_EQ(gc.PreviousMode(), GameMode::FreeRide);
    // Three state assignments give three pairs in subscription order, a before b. The two mode
    // entries carry the 2 read back from the preferences.
    EXPECT_EQ(seen, (std::vector<std::string>{"a1", "b", "a1", "b", "a2", "b", "m2", "m2"}));

    // The handlers refer to locals of this test, so they have to go before it returns.
    GameController::OnGameStateChanged.Remove(a);
    GameController::OnGameStateChanged.Remove(b);
    GameController::OnGameModeChanged.Remove(m);
}

// Stops named S<i>A and S<i>B, container i holding the stops listed in `containers[i]`.
std::string ContainerScene(const std::vector<std::string>& containers) {
    // Each object ends in a comma because another always follows, with the controller last;
    // container entries get their comma in front, except the first. Every string in `containers`
    // is the inside of a JSON array, such as one or more StopRef results joined by commas.
    std::string objects, list;
    for (size_t i = 0; i < containers.size(); ++i) {
        for (const char* side : {"A", "B"}) {
            // Id and name are the same text, so a stop referenced by id can be found by name with
            // Stop().
            std::string id = "S" + std::to_string(i) + side;
            objects += R"({"id": ")" + id + R"(", "name": ")" + id + R"(", "components": [{"type": "BusStop"}]},)";
        }
        list += std::string(i ? "," : "") + R"({"stops": [)" + containers[i] + "]}";
    }
    // Belongs to no container, so its index shows whether start-up touches stops outside the
    // lists.
    objects += R"({"id": "Loose", "name": "Loose", "components": [{"type": "BusStop"}]},)";
    return R"({"objects": [)" + objects + R"({"id": "gc", "name": "Game", "components": [{"type": "GameController",
      "stopContainers": [)" + list + "]}]}]}";
}

std::string StopRef(const std::string& id) { return R"({"ref": ")" + id + R"(", "component": "BusStop"})"; }

TEST_F(GameControllerTest, StopContainersAreNumberedInOrder) {
    std::vector<std::string> containers;
    for (int i = 0; i < 3; ++i)
        containers.push_back(StopRef("S" + std::to_string(i) + "A") + "," + StopRef("S" + std::to_string(i) + "B"));
    Load(ContainerScene(containers));
    // Set after loading and before the first frame, where the numbering happens. Start-up assigns
    // no negative index, so a remaining -5 marks an untouched stop.
    for (const char* name : {"S0A", "S0B", "S1A", "S1B", "S2A", "S2B", "Loose"}) Stop(name).SetContainerIndex(-5);
    Frame();
    std::vector<int> indices;
    for (const char* name : {"S0A", "S0B", "S1A", "S1B", "S2A", "S2B", "Loose"})
        indices.push_back(Stop(name).ContainerIndex());
    EXPECT_EQ(indices, (std::vector<int>{0, 0, 1, 1, 2, 2, -5}));
    EXPECT_EQ(log_.Count(engine::LogLevel::Error), 0);
}

// A container without two stops ends the start-up there: no level load, no route offer.
TEST_F(GameControllerTest, ContainerWithoutTwoStopsStopsTheStartUp) {
    // Covers both ways to lack a second stop: a list with one entry, and a list whose second entry
    // is null.
    for (const std::string& faulty : {StopRef("S1A"), StopRef("S1A") + ",null"}) {
        SCOPED_TRACE(faulty);
        memoryStore.DeleteAll();
        // A completed start-up would turn this 2 into 1, so finding 2 afterwards proves that it
        // ended early.
        PlayerPrefsUtil::SetGameMode(2);
        // Otherwise the error logged in the first pass would satisfy the check in the second.
        log_.Clear();
        Load(ContainerScene({StopRef("S0A") + "," + StopRef("S0B"), faulty, StopRef("S2A") + "," + StopRef("S2B")}));
        for (const char* name : {"S0A", "S0B", "S1A", "S1B", "S2A", "S2B"}) Stop(name).SetContainerIndex(-5);
        EventLog events;
        Frame();
        std::vector<int> indices;
        for (const char* name : {"S0A", "S0B", "S1A", "S2A", "S2B"}) indices.push_back(Stop(name).ContainerIndex());
        // The first stop of the faulty container still gets its number 1 before the error;
        // container 2 is never reached and keeps -5.
        EXPECT_EQ(indices, (std::vector<int>{0, 0, 1, -5, -5}));
        EXPECT_TRUE(log_.Contains(engine::LogLevel::Error, "stop container 1"));
        // A complete start-up reports Starting twice; only its own first assignment happens here.
        EXPECT_EQ(events.states, std::vector<GameState>{GameState::Starting});
        EXPECT_TRUE(events.modes.empty());
        EXPECT_EQ(PlayerPrefsUtil::GameMode(), 2) << "the route offer did not run";
    }
}

// Writes down what Instance() was when its object was torn down.
class InstanceProbe : public engine::Component {
public:
    // Has to point at the test's variable before the object is destroyed, because OnDestroy writes
    // through it.
    GameController** seen = nullptr;
    void OnDestroy() override { *seen = GameController::Instance(); }
};

TEST_F(GameControllerTest, NewestControllerDestroysTheOlderObjectAtOnce) {
    GameObject* first = GameObject::Create("First");
    GameController* older = first->AddComponent<GameController>();
    // Starts out non-null, so a null afterwards can only have been written by the probe.
    GameController* sentinel = older;
    first->AddComponent<InstanceProbe>()->seen = &sentinel;
    engine::Ref<GameObject> firstRef(first);
    ASSERT_EQ(GameController::Instance(), older);

    GameController* newer = GameObject::Create("Second")->AddComponent<GameController>();
    // Inside the newcomer's Awake: the older object was freed, its OnDestroy cleared Instance
    // (its probe, torn down after it, saw null), and only then did the newcomer take over.
    EXPECT_FALSE(firstRef);
    EXPECT_EQ(sentinel, nullptr);
    EXPECT_EQ(GameController::Instance(), newer);

    // Destroying the current controller clears Instance.
    engine::Destroy(&newer->gameObject());
    Frame();
    EXPECT_EQ(GameController::Instance(), nullptr);
}

// A newer controller on the object that holds the older one (or below it) would destroy itself
// with that object; then only the older component goes.
TEST_F(GameControllerTest, NewestControllerOnTheSameTreeRemovesOnlyTheOlderComponent) {
    for (bool child : {false, true}) {
        SCOPED_TRACE(child ? "newer on a child" : "newer on the same object");
        GameObject* holder = GameObject::Create("Holder");
        engine::Ref<GameController> older(holder->AddComponent<GameController>());
        GameObject* target = child ? GameObject::Create("Child") : holder;
        // Parenting comes first because the takeover happens inside AddComponent, which has to
        // find the older controller above the child already.
        if (child) target->transform().SetParent(&holder->transform());
        GameController* newer = target->AddComponent<GameController>();
        EXPECT_FALSE(older);
        EXPECT_EQ(GameController::Instance(), newer);
        EXPECT_TRUE(holder->activeInHierarchy());
        // Takes the newer controller along, so the next pass starts without one.
        engine::DestroyImmediate(holder);
    }
}

TEST_F(GameControllerTest, TimeLimitRunsOnlyWhileStartedWithTheLimitOn) {
    struct Case {
        bool timeLimit;
        GameState state;
        bool runs;
    };
    const Case cases[] = {
        {true, GameState::Started, true},
        {false, GameState::Started, false},
        {true, GameState::Starting, false},
        {true, GameState::Finished, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.timeLimit) + " " + std::to_string(static_cast<int>(c.state)));
        Load(R"({"objects": [{"id": "gc", "name": "Game", "components": [{"type": "GameController",
                   "minutes": 1, "seconds": 10}]}]})");
        // Start-up assigns Starting, so it has to be over before the case's state is set, or it
        // would overwrite it.
        Frame();
        GameController& gc = Controller();
        gc.timeLimit = c.timeLimit;
        gc.SetState(c.state);
        Frames(30);
        // At 60 frames per second, 30 frames take half a second, so 10 becomes 9.5. The tolerance
        // absorbs rounding from 30 float subtractions.
        EXPECT_NEAR(gc.seconds, c.runs ? 10 - 30 * kDt : 10, 1e-4);
        EXPECT_EQ(gc.minutes, 1.f);
    }
}

// 2:00 wraps to 1:59 on the first frame; each minute then lasts 59 seconds plus the wrapping
// frame, so the limit runs out just after 118 seconds.
TEST_F(GameControllerTest, TimeLimitOfTwoMinutesRunsOutAfter118Seconds) {
    Load(R"({"objects": [{"id": "gc", "name": "Game", "components": [{"type": "GameController",
               "minutes": 2, "seconds": 0}]}]})");
    // The limit is still off, so the start-up frame uses up no time.
    Frame();
    GameController& gc = Controller();
    gc.timeLimit = true;
    gc.SetState(GameState::Started);
    Frame();
    EXPECT_EQ(gc.minutes, 1.f);
    EXPECT_EQ(gc.seconds, 59.f);

    // From 1:59, 59 seconds take 3540 frames, the wrap takes one, and the last minute another
    // 3540, about 7081 in all. After 7079 frames the game must still run, and after 7083 it must
    // have failed; the gap leaves room for float rounding.
    Frames(118 * 60 - 1);
    EXPECT_EQ(gc.State(), GameState::Started);
    Frames(4);
    EXPECT_EQ(gc.State(), GameState::Failed);
    EXPECT_EQ(gc.minutes, 0.f);
    // The last step may overshoot zero.
    EXPECT_LE(gc.seconds, 0.f);
    EXPECT_EQ(engine::PlayerPrefs::GetInt("TotalFailed"), 1);
    Frames(10);  // no longer Started: the limit stays run out and fails once
    EXPECT_EQ(engine::PlayerPrefs::GetInt("TotalFailed"), 1);
}

TEST_F(GameControllerTest, PauseResumeAndQuitEachWriteTheStore) {
    const auto dir = ScratchDir("gc-pause");
    engine::PreferenceStore store(dir);
    engine::PreferenceStore::SetCurrent(&store);
    Load(controllerOnlyScene);
    Frame();

    struct Case {
        const char* what;
        std::function<void()> raise;
    };
    const Case cases[] = {
        {"pause", [this] { engine().ApplicationPause(true); }},
        {"resume", [this] { engine().ApplicationPause(false); }},
        {"quit", [this] { engine().ApplicationQuit(); }},
    };
    int coins = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Makes the store dirty, and the new number in each pass (101, 102, 103) keeps a file
        // written by an earlier case from passing.
        PlayerPrefsUtil::SetCoins(++coins);
        ASSERT_TRUE(store.dirty());
        c.raise();
        EXPECT_FALSE(store.dirty());
        // A second store reads the file afresh, so the check does not rely on what the first one
        // holds in memory.
        engine::PreferenceStore onDisk(dir);
        ASSERT_TRUE(onDisk.Load());
        // Keys and values are both enciphered on disk: the name is encrypted for the lookup and
        // the result decrypted for the comparison.
        auto stored = onDisk.FindString(*StringCipherUtil::Instance().Encrypt(PlayerPrefsUtil::PP_Coins()));
        EXPECT_EQ(StringCipherUtil::Instance().Decrypt(stored), std::to_string(coins));
    }
    // The local store ends with this function, before the fixture's destructor resets the pointer.
    engine::PreferenceStore::SetCurrent(&memoryStore);
    std::filesystem::remove_all(dir);
}

// What the headless binary does with a driving scene: load the saved progress, run frames, quit.
TEST_F(GameControllerTest, HeadlessRunWithSavedFreeRideLeavesInfiniteInTheFile) {
    const auto dir = ScratchDir("gc-headless");
    {
        // Plays the part of a previous run, leaving only its file behind. Nothing may use the
        // current store between the end of this block and the next SetCurrent.
        engine::PreferenceStore earlier(dir);
        engine::PreferenceStore::SetCurrent(&earlier);
        PlayerPrefsUtil::SetGameMode(2);
        ASSERT_TRUE(earlier.Save());
    }
    engine::PreferenceStore store(dir);
    ASSERT_TRUE(store.Load());
    engine::PreferenceStore::SetCurrent(&store);
    WriteAsset("scenes/Day_Scene.json", controllerOnlyScene);
    engine().LoadSceneNow("Day_Scene");
    // The first frame's start-up turns the saved 2 into 1 in memory; the quit that follows writes
    // it to the file.
    Frames(3);
    engine().ApplicationQuit();
    engine::PreferenceStore::SetCurrent(&memoryStore);

    // Parsed as plain JSON instead of through PreferenceStore, which pins down the file layout:
    // "entries", then the enciphered key, then "string".
    std::ifstream in(dir / "prefs.json");
    std::stringstream text;
    text << in.rdbuf();
    const auto entries = nlohmann::json::parse(text.str()).at("entries");
    ASSERT_TRUE(entries.contains(gameModeName));
    EXPECT_EQ(entries.at(gameModeName).at("string"), text1);
    EXPECT_EQ(StringCipherUtil::Instance().Decrypt(text1), "1");
    std::filesystem::remove_all(dir);
}

}  // namespace
