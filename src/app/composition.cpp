#include "app/composition.h"

#include "game/game_types.h"
#include "platform/audio/audio.h"
#include "platform/core/animation.h"
#include "platform/core/engine.h"
#include "platform/core/reflect.h"
#include "platform/gestures/gestures.h"
#include "platform/input/input.h"
#include "platform/tween/tween.h"
#include "platform/ui/event_system.h"
#include "platform/ui/ui.h"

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
    Orvane::Game::RegisterGameTypes(types);
}

struct Runtime::Systems {
    // Declaration order is frame order for the systems that add themselves on construction:
    // input before the pointer consumers, tweens after them.
    engine::InputSystem input;
    engine::GestureSystem gestures;
    engine::EventSystem events;
    engine::TweenSystem tweens;
    std::unique_ptr<engine::AudioSystem> audio;

    Systems(engine::Engine& e, bool headless)
        : input(e), gestures(e), events(e), tweens(e), audio(engine::AudioSystem::Create(headless, e)) {}
};

Runtime::Runtime(engine::Engine& engine, bool headless) : systems_(std::make_unique<Systems>(engine, headless)) {}
Runtime::~Runtime() = default;

}  // namespace citybus
