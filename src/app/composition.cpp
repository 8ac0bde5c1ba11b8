#include "app/composition.h"

#include <string>

#include "driving/autopilot.h"
#include "driving/input_system.h"
#include "economy/ads_types.h"
#include "economy/coin_controller.h"
#include "economy/rating.h"
#include "economy/shop_types.h"
#include "game/game_types.h"
#include "garage/garage_types.h"
#include "platform/ads/ads.h"
#include "platform/analytics/analytics.h"
#include "platform/audio/audio.h"
#include "platform/core/animation.h"
#include "platform/core/engine.h"
#include "platform/core/prefs.h"
#include "platform/core/reflect.h"
#include "platform/gestures/gestures.h"
#include "platform/input/input.h"
#include "platform/mail/mail.h"
#include "platform/kit/kit.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics_world.h"
#include "platform/render/render.h"
#include "platform/store/store.h"
#include "platform/tween/tween.h"
#include "platform/ui/event_system.h"
#include "platform/ui/ui.h"
#include "platform/vehicle/vehicle.h"
#include "render/render_types.h"
#include "ui/game_interface_types.h"
#include "ui/ui_controller.h"

namespace citybus {

void RegisterEverything(engine::Engine& engine) {
    engine::TypeRegistry& types = engine.types();
    engine::AssetDatabase& assets = engine.assets();
    // Platform first, then the game, in dependency order.
    engine::RegisterAnimationTypes(types, assets);
    engine::RegisterAudioTypes(types, assets);
    engine::RegisterUiTypes(types);
    engine::RegisterUiAssetLoaders(assets);
    engine::RegisterGestureTypes(types);
    engine::RegisterPhysicsTypes(types);
    engine::RegisterVehicleTypes(types);
    engine::RegisterKitTypes(types);
    engine::RegisterRenderTypes(types);
    engine::RegisterRenderAssetLoaders(assets);
    Orvane::Game::RegisterGameTypes(types);
    Orvane::UI::RegisterHudTypes(types);
    Orvane::UI::RegisterGameInterfaceTypes(types);
    Orvane::Controllers::RegisterEconomyTypes(types);
    Orvane::Controllers::RegisterAdsTypes(types);
    Orvane::Controllers::RegisterShopTypes(types);
    Orvane::Controllers::RegisterRatingTypes(types);
    citybus::garage::RegisterGarageTypes(types);
    citybus::driving::RegisterDrivingTypes(types);
    citybus::render::RegisterRenderEffectTypes(types);
}

namespace {

// The preference store's folder: the services that keep records of their own keep them beside it.
std::filesystem::path DataDir() {
    engine::PreferenceStore* prefs = engine::PreferenceStore::Current();
    return prefs ? prefs->dataDir() : std::filesystem::path();
}

}  // namespace

struct Runtime::Systems {
    // Declaration order is frame order for the systems that add themselves on construction:
    // input before the pointer consumers, tweens after them.
    engine::InputSystem input;
    engine::GestureSystem gestures;
    engine::EventSystem events;
    engine::TweenSystem tweens;
    engine::PhysicsWorld physics;
    engine::ads::AdNetwork ads;
    engine::store::StoreService store;
    engine::analytics::AnalyticsService analytics;
    engine::mail::MailSender mail;
    std::unique_ptr<engine::AudioSystem> audio;
    engine::Engine& engine;

    Systems(engine::Engine& e, bool headless, const std::string& assetRoot)
        : input(e),
          gestures(e),
          events(e),
          tweens(e),
          physics(e),
          ads(e, engine::ads::LoadAdsConfig(assetRoot + "/config/ads.json", headless)),
          store(e, engine::store::LoadStoreConfig(assetRoot + "/config/store.json", headless), DataDir()),
          analytics(DataDir()),
          mail(e),
          audio(engine::AudioSystem::Create(headless, e)),
          engine(e) {
        // The physics world leaves joining the frame to its owner.
        engine.AddSystem(&physics);
        // While a vehicle is the player's (the bus, or the yard's rig) the arrows and Space drive
        // it; the menus take the keys only where nothing is driven, or while game time stands
        // (paused, a help card, a finish panel). Asked only when a navigation key goes down.
        engine::EventSystem::SetNavigationGate([&e] {
            if (engine::Time::timeScale() == 0) return true;
            if (engine::VehicleSceneManager::activePlayerVehicle()) return false;
            for (const InputSystem* rig : e.FindObjectsOfType<InputSystem>())
                if (rig->isActiveAndEnabled()) return false;
            return true;
        });
    }
    ~Systems() {
        engine::EventSystem::SetNavigationGate(nullptr);
        engine.RemoveSystem(&physics);
    }
};

Runtime::Runtime(engine::Engine& engine, bool headless)
    : systems_(std::make_unique<Systems>(engine, headless, engine.assetRoot())) {}
Runtime::~Runtime() = default;

}  // namespace citybus
