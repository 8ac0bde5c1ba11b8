// The title screen's buttons: start (load the garage), quit, rate the game in the store, and the
// makers' page in the store. The store addresses come from config/store_links.json.
//
// NextLevel loads "Garage" whatever `nextLevel` says; pressing it again during the load starts a
// second load, which replaces the first (the first routine then waits until the scene switch ends
// it with its object).
#pragma once

#include <string>

#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"
#include "platform/core/routine.h"

namespace engine {
class Text;
}

namespace Orvane::UI {

class StartScreen : public engine::Component {
public:
    // Carried for the scene; nothing reads them.
    engine::Ref<engine::Text> loadingText;
    std::string nextLevel = "Garage";

    void NextLevel();
    void exits();
    void RateUs();
    void MoreGames();

    static void Reflect(engine::Reflector<StartScreen>& r);

private:
    engine::Routine LoadGarage();
};

}  // namespace Orvane::UI
