/*
 * Exposes the return to the garage as a bindable method that requests the scene.
 */
#include "economy/shop_screen.h"

#include "platform/core/engine.h"

namespace Orvane::UI {

void ShopScreen::Reflect(engine::Reflector<ShopScreen>& r) { r.Method("BackToGarage", &ShopScreen::BackToGarage); }

void ShopScreen::BackToGarage() { engine::Engine::Get().LoadScene("Garage"); }

}  // namespace Orvane::UI
