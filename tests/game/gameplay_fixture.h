// A driving-scene test engine: physics, rendering's data model, the interface toolkit, the HUD,
// the wallet and the gameplay types registered; the scene files of tests/game/assets copied into
// the scratch asset folder; a preference store of the test's own. Time moves only by Frame().
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>

#include "economy/coin_controller.h"
#include "game/bus_stop.h"
#include "game/game_controller.h"
#include "game/game_types.h"
#include "game/level.h"
#include "platform/core/core.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"
#include "platform/vehicle/vehicle.h"
#include "support/engine_fixture.h"
#include "ui/ui_controller.h"
#include "support/source_dir.h"

namespace gameplay_testing {

using engine::GameObject;
using engine::Vector3;
using Orvane::Game::BusStop;
using Orvane::Game::GameController;
using Orvane::Game::Level;
using GameMode = GameController::GameMode;
using GameState = GameController::GameState;

inline std::string ReadSourceFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class GameplayTest : public testing_support::EngineTest {
protected:
    GameplayTest() : physics_(engine()) {
        engine().AddSystem(&physics_);
        engine::RegisterAnimationTypes(engine().types(), engine().assets());
        engine::RegisterPhysicsTypes(engine().types());
        engine::RegisterRenderTypes(engine().types());
        engine::RegisterRenderAssetLoaders(engine().assets());
        engine::RegisterUiTypes(engine().types());
        engine::RegisterUiAssetLoaders(engine().assets());
        engine::RegisterVehicleTypes(engine().types());
        Orvane::UI::RegisterHudTypes(engine().types());
        Orvane::Controllers::RegisterEconomyTypes(engine().types());
        Orvane::Game::RegisterGameTypes(engine().types());
        engine::PreferenceStore::SetCurrent(&store_);

        const std::filesystem::path source = std::filesystem::path(testing_support::SourceDir()) / "tests/game/assets";
        for (const auto& entry : std::filesystem::recursive_directory_iterator(source))
            if (entry.is_regular_file())
                WriteAsset(std::filesystem::relative(entry.path(), source).string(), ReadSourceFile(entry.path()));
    }
    ~GameplayTest() override {
        // Scene objects go before the world they are registered with.
        engine_.reset();
        engine::PreferenceStore::SetCurrent(nullptr);
        // The sensor flags are statics that outlive a scene.
        BusStop::back = BusStop::backLeft = BusStop::backRight = false;
        BusStop::front = BusStop::frontLeft = BusStop::frontRight = false;
    }

    // Loads tests/game/assets/scenes/NAME.json; nothing has started until the first Frame().
    void LoadScene(const std::string& name) { engine().LoadSceneNow(name); }

    GameController& Game() {
        EXPECT_NE(GameController::Instance(), nullptr);
        return *GameController::Instance();
    }
    Orvane::UI::UIController& Hud() {
        EXPECT_NE(Orvane::UI::UIController::Instance(), nullptr);
        return *Orvane::UI::UIController::Instance();
    }

    // An object by name anywhere in the running scene, also below inactive objects.
    GameObject* Find(const std::string& name) {
        for (auto& root : engine().roots()) {
            if (GameObject* found = FindBelow(*root, name)) return found;
        }
        ADD_FAILURE() << "no object named " << name;
        return nullptr;
    }
    template <class T>
    T& Get(const std::string& name) {
        GameObject* o = Find(name);
        T* t = o ? o->GetComponent<T>() : nullptr;
        EXPECT_NE(t, nullptr) << name;
        return *t;
    }
    bool Active(const std::string& name) {
        GameObject* o = Find(name);
        return o && o->activeInHierarchy();
    }
    std::string TextOf(const std::string& name) { return Get<engine::Text>(name).text; }

    // A 12 m by 2.5 m box "bus" tagged "Player", kinematic, with its "Front" and "Back" markers
    // where a parked bus puts them into a bay's end sensors. Placed by hand, it shows what the
    // sensors see without a driver in the loop.
    GameObject* MarkerBus(Vector3 position) {
        GameObject* bus = GameObject::Create("MarkerBus");
        bus->SetTag("Player");
        bus->transform().SetPosition(position);
        auto* body = bus->AddComponent<engine::BoxCollider>();
        body->SetSize({2.5f, 3, 12});
        body->SetCenter({0, 1.5f, 0});
        bus->AddComponent<engine::Rigidbody>()->SetIsKinematic(true);
        for (auto [name, tag, z] : {std::tuple{"FrontMarker", "Front", 6.5f}, std::tuple{"BackMarker", "Back", -6.5f}}) {
            GameObject* marker = engine().CreateGameObject(name, bus);
            marker->SetTag(tag);
            marker->transform().SetLocalPosition({0, 1.5f, z});
            auto* box = marker->AddComponent<engine::BoxCollider>();
            box->SetSize({2, 1, 0.5f});
            box->SetIsTrigger(true);
        }
        return bus;
    }

    // The vehicle the level put at its spawn point: the package's active player vehicle.
    engine::VehicleController& Vehicle() {
        engine::VehicleController* v = engine::VehicleSceneManager::activePlayerVehicle();
        EXPECT_NE(v, nullptr);
        return *v;
    }
    engine::ScriptedVehicleInput& Driver() { return *Vehicle().GetComponent<engine::ScriptedVehicleInput>(); }

    // Frames until the predicate holds, at most `seconds` of game time; whether it held.
    bool RunUntil(const std::function<bool()>& done, float seconds = 6) {
        return engine().RunUntil(done, kDt, static_cast<long long>(seconds / kDt) + 1);
    }
    // Runs the start stop's boarding countdown out; the route is then being driven.
    void Board() {
        ASSERT_TRUE(RunUntil([&] { return Game().timeLimit && Game().State() == GameState::Started; }));
    }

    static void ExpectNear(Vector3 at, Vector3 want, float tolerance = 0.05f) {
        EXPECT_NEAR(at.x, want.x, tolerance);
        EXPECT_NEAR(at.z, want.z, tolerance);
        // The bus settles on its springs.
        EXPECT_NEAR(at.y, want.y, 0.3f);
    }

    static bool AllFlags() {
        return BusStop::back && BusStop::backLeft && BusStop::backRight && BusStop::front && BusStop::frontLeft &&
               BusStop::frontRight;
    }

    engine::PhysicsWorld physics_;
    engine::PreferenceStore store_;

private:
    static GameObject* FindBelow(GameObject& o, const std::string& name) {
        if (o.name() == name) return &o;
        for (auto& c : o.children())
            if (GameObject* found = FindBelow(*c, name)) return found;
        return nullptr;
    }
};

}  // namespace gameplay_testing
