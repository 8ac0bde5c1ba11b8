#include "ui/startup.h"

#include "platform/core/prefs.h"

namespace Orvane::UI {

void Startup::Awake() {
    if (!clearPlayerPrefs) return;
    engine::PlayerPrefs::DeleteAll();
    // A failed write is logged by the store, which stays dirty and retries at frame ends.
    engine::PlayerPrefs::Save();
}

void Startup::Reflect(engine::Reflector<Startup>& r) { r.Field("clearPlayerPrefs", &Startup::clearPlayerPrefs); }

}  // namespace Orvane::UI
