#include "ui/start_screen.h"

#include "platform/core/application.h"
#include "platform/core/engine.h"
#include "platform/ui/graphics.h"
#include "ui/store_links.h"

namespace Orvane::UI {

void StartScreen::NextLevel() { StartCoroutine(LoadGarage()); }

engine::Routine StartScreen::LoadGarage() {
    // The pressed button's frame finishes drawing before the load begins.
    co_await engine::WaitForEndOfFrame{};
    // A named awaitable, not a temporary: g++ 12 destroys a temporary awaitable twice when the
    // routine is destroyed while suspended on it, and this one is, by the very scene switch it
    // waits for (its owner goes with the title scene).
    engine::WaitForOperation load{engine::Engine::Get().LoadSceneAsync("Garage")};
    co_await load;
}

void StartScreen::exits() { engine::Application::Quit(); }

void StartScreen::RateUs() { OpenStoreLink(&StoreLinks::appDetails, "appDetails"); }

void StartScreen::MoreGames() { OpenStoreLink(&StoreLinks::startScreenDeveloperPage, "startScreenDeveloperPage"); }

void StartScreen::Reflect(engine::Reflector<StartScreen>& r) {
    r.Field("loadingText", &StartScreen::loadingText).Field("nextLevel", &StartScreen::nextLevel);
    r.Method("NextLevel", &StartScreen::NextLevel)
        .Method("exits", &StartScreen::exits)
        .Method("RateUs", &StartScreen::RateUs)
        .Method("MoreGames", &StartScreen::MoreGames);
}

}  // namespace Orvane::UI
