// The small components that join the older scenes and show saved totals: MainMenu (load a scene
// by name, quit), PanelSwitch (show and hide a panel), Success (the result panel of the older
// level scenes), LevelLoader (activates the saved level of a scene holding several) and
// Statistics (the saved totals and experience bar).
//
// Saved progress, all plain keys: "TruckLevelID" (the level to play in the older level scenes;
// Success.Continue adds 1, LevelLoader reads it) and the totals Statistics shows: "TotalPassed",
// "TotalFailed", "PassedLevels", "TotalCollisions", "Coins" (the kit's money, not the wallet) and
// "LevelXP". The garage's whole key list is in garage/garage_keys.h.
//
// Every scene reference may be missing; an operation that meets a missing one skips that step.
#pragma once

#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"

namespace engine {
class Slider;
class Text;
}  // namespace engine

class MainMenu : public engine::Component {
public:
    engine::Ref<engine::GameObject> Loading;  // shown before the load

    // The scene switches at the end of this frame (a plain load, no progress display).
    void LoadLevel(const std::string& name);
    void Exit();

    static void Reflect(engine::Reflector<MainMenu>& r);
};

// The result panel's buttons. Store pages open through the engine's https-only URL service with
// the addresses of config/store_links.json.
class Success : public engine::Component {
public:
    engine::Ref<engine::Text> LoadingTXT;  // reads "Loading..." once a load starts
    std::string garageName = "Garage";

    // "TruckLevelID" + 1, then the active scene again.
    void Continue();
    void Retry();
    // Loads garageName.
    void Exit();
    void anamenu();   // the entry scene "Giris"
    void drift();     // "drift"
    void oyungir();   // "Garage"
    void oyver();     // the game's app-details page in the store
    void more();      // the makers' developer page in the store
    void kalitele();  // quality level 0, expensive changes applied, not stored

    static void Reflect(engine::Reflector<Success>& r);

private:
    void ShowLoading();
};

// In a scene that holds several authored levels, shows the one saved under "TruckLevelID": a
// number at or past the end shows the last level, so Continue past the last level replays it.
class LevelLoader : public engine::Component {
public:
    std::vector<engine::Ref<engine::GameObject>> Levels;

    // The index shown for a saved number among `count` levels; -1 with no levels. A negative
    // saved number (only a damaged store holds one) shows the first level.
    static int ShownIndex(int saved, int count);

    void Start() override;

    static void Reflect(engine::Reflector<LevelLoader>& r);
};

// Buttons that show and hide panels of the scene (the garage's workshop panels).
class PanelSwitch : public engine::Component {
public:
    void Show(engine::GameObject* target);
    void Hide(engine::GameObject* target);

    static void Reflect(engine::Reflector<PanelSwitch>& r);
};

class Statistics : public engine::Component {
public:
    engine::Ref<engine::Text> TotalPassed, TotalFailed, PassedLevels, TotalCollisions, TotalScores, levelXpTXT;
    engine::Ref<engine::Slider> levelXP;  // the experience bar; its maximum caps the value shown

    // Reads every total again and refreshes the texts and the bar.
    void LoadState();

    void Start() override;

    static void Reflect(engine::Reflector<Statistics>& r);
};
