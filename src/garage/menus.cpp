/*
 * Carries out menu and result-panel buttons, picks the level to show and displays saved totals.
 * The parts do not call one another; they meet through PlayerPrefs and scene loads.
 * Success::Continue raises "TruckLevelID" and reloads the active scene, where LevelLoader::Start
 * reads the number again and activates the matching level. Statistics only reads the stored
 * values.
 */
#include "garage/menus.h"

#include <algorithm>

#include "platform/core/application.h"
#include "platform/core/engine.h"
#include "platform/core/format.h"
#include "platform/core/math.h"
#include "platform/core/prefs.h"
#include "platform/render/quality.h"
#include "platform/ui/graphics.h"
#include "platform/ui/widgets.h"
#include "ui/store_links.h"

namespace {

// Does nothing when the reference is empty, so callers can pass optional texts without testing
// them first.
void SetText(const engine::Ref<engine::Text>& t, std::string value) {
    if (engine::Text* text = t.get()) text->text = std::move(value);
}

}  // namespace

// ---- MainMenu ------------------------------------------------------------------------------------

void MainMenu::LoadLevel(const std::string& name) {
    // The panel is switched on before the load is requested, so it can show in the frame that
    // remains before the switch.
    if (engine::GameObject* panel = Loading.get()) panel->SetActive(true);
    engine::Engine::Get().LoadScene(name);
}

void MainMenu::Exit() { engine::Application::Quit(); }

void MainMenu::Reflect(engine::Reflector<MainMenu>& r) {
    r.Field("Loading", &MainMenu::Loading);
    r.Method("LoadLevel", &MainMenu::LoadLevel).Method("Exit", &MainMenu::Exit);
}

// ---- PanelSwitch --------------------------------------------------------------------------------

void PanelSwitch::Show(engine::GameObject* target) {
    // The target comes from the caller as a plain pointer and may be null, in which case nothing
    // happens.
    if (target) target->SetActive(true);
}

void PanelSwitch::Hide(engine::GameObject* target) {
    if (target) target->SetActive(false);
}

void PanelSwitch::Reflect(engine::Reflector<PanelSwitch>& r) {
    r.Method("Show", &PanelSwitch::Show).Method("Hide", &PanelSwitch::Hide);
}

// ---- Success -------------------------------------------------------------------------------------

void Success::ShowLoading() { SetText(LoadingTXT, "Loading..."); }

void Success::Continue() {
    ShowLoading();
    // The new number must be stored before the reload, because the reloaded scene's LevelLoader
    // reads it at start. An absent key counts as 0 and so becomes 1; at the largest integer the
    // sum stays there instead of wrapping to a negative number.
    engine::PlayerPrefs::SetInt("TruckLevelID", engine::Mathf::SaturatingAdd(engine::PlayerPrefs::GetInt("TruckLevelID"), 1));
    engine::Engine::Get().LoadScene(engine::Engine::Get().activeSceneName());
}

void Success::Retry() {
    ShowLoading();
    // "TruckLevelID" is left alone, so the reloaded scene picks the same level again.
    engine::Engine::Get().LoadScene(engine::Engine::Get().activeSceneName());
}

void Success::Exit() {
    ShowLoading();
    // garageName is a reflected field, so this destination can differ from the fixed "Garage" that
    // oyungir loads.
    engine::Engine::Get().LoadScene(garageName);
}

void Success::anamenu() { engine::Engine::Get().LoadScene("Giris"); }
void Success::drift() { engine::Engine::Get().LoadScene("drift"); }
void Success::oyungir() { engine::Engine::Get().LoadScene("Garage"); }

// The member pointer selects the address and the string repeats that member's name; change both
// together.
void Success::oyver() { Orvane::UI::OpenStoreLink(&Orvane::UI::StoreLinks::appDetails, "appDetails"); }

void Success::more() {
    Orvane::UI::OpenStoreLink(&Orvane::UI::StoreLinks::resultScreenDeveloperPage, "resultScreenDeveloperPage");
}

void Success::kalitele() { engine::QualitySettings::SetQualityLevel(0, true); }

void Success::Reflect(engine::Reflector<Success>& r) {
    r.Field("LoadingTXT", &Success::LoadingTXT).Field("garageName", &Success::garageName);
    r.Method("Continue", &Success::Continue)
        .Method("Retry", &Success::Retry)
        .Method("Exit", &Success::Exit)
        .Method("anamenu", &Success::anamenu)
        .Method("drift", &Success::drift)
        .Method("oyungir", &Success::oyungir)
        .Method("oyver", &Success::oyver)
        .Method("more", &Success::more)
        .Method("kalitele", &Success::kalitele);
}

// ---- LevelLoader ---------------------------------------------------------------------------------

int LevelLoader::ShownIndex(int saved, int count) {
    // Must come before the clamp, whose upper bound would be -1, below its lower bound. With 5
    // levels, a saved 7 gives index 4 and a saved -2 gives 0.
    if (count <= 0) return -1;
    return std::clamp(saved, 0, count - 1);
}

void LevelLoader::Start() {
    // Switches every level off first, so whichever were left active in the scene, at most the
    // chosen one is on afterwards.
    for (auto& level : Levels)
        if (engine::GameObject* o = level.get()) o->SetActive(false);
    const int shown = ShownIndex(engine::PlayerPrefs::GetInt("TruckLevelID"), static_cast<int>(Levels.size()));
    if (shown < 0) return;
    // An empty reference at the chosen index leaves no level active; there is no search for a
    // neighbour.
    if (engine::GameObject* o = Levels[static_cast<size_t>(shown)].get()) o->SetActive(true);
}

void LevelLoader::Reflect(engine::Reflector<LevelLoader>& r) { r.Field("Levels", &LevelLoader::Levels); }

// ---- Statistics ----------------------------------------------------------------------------------

void Statistics::Start() { LoadState(); }

// Can be called repeatedly, since it only reads the store and overwrites what is displayed. Start
// uses it for the first fill.
void Statistics::LoadState() {
    auto number = [](const char* key) { return engine::Format::Int(engine::PlayerPrefs::GetInt(key)); };
    SetText(TotalPassed, number("TotalPassed"));
    SetText(TotalFailed, number("TotalFailed"));
    SetText(PassedLevels, number("PassedLevels"));
    SetText(TotalCollisions, number("TotalCollisions"));
    // The text called TotalScores shows the money stored under "Coins": 250 reads "250 $".
    SetText(TotalScores, number("Coins") + " $");
    engine::Slider* bar = levelXP.get();
    // Without the bar, the experience text is left as it was too, because its number is taken from
    // the bar.
    if (!bar) return;
    const float xp = static_cast<float>(engine::PlayerPrefs::GetInt("LevelXP"));
    // The inner max keeps the upper bound from falling below 0, which std::clamp requires. With a
    // maximum of 100, a stored 250 shows as 100.
    bar->SetValue(std::clamp(xp, 0.0f, std::max(bar->maxValue, 0.0f)));
    // Reads the value back from the bar, so the text agrees with what the bar holds rather than
    // with the raw stored number.
    SetText(levelXpTXT, engine::Format::Float(bar->value()));
}

void Statistics::Reflect(engine::Reflector<Statistics>& r) {
    r.Field("TotalPassed", &Statistics::TotalPassed)
        .Field("TotalFailed", &Statistics::TotalFailed)
        .Field("PassedLevels", &Statistics::PassedLevels)
        .Field("TotalCollisions", &Statistics::TotalCollisions)
        .Field("TotalScores", &Statistics::TotalScores)
        .Field("levelXpTXT", &Statistics::levelXpTXT)
        .Field("levelXP", &Statistics::levelXP);
    r.Method("LoadState", &Statistics::LoadState);
}
