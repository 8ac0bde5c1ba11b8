/*
 * Assembles the generated assets in memory as a list of paths and texts, leaving the writing to
 * the caller. The Add functions append their own entries to the shared list, while scenes come
 * back as Json that can still be extended before it is turned into text.
 */
#include "citygen/content.h"
#include "citygen/garage_kit.h"

#include "citygen/hud.h"
#include "citygen/play_menus.h"
#include "citygen/scene_kit.h"
#include "citygen/sounds.h"

namespace citygen {

std::vector<ContentFile> GenerateContent(const City& city) {
    std::vector<ContentFile> out;
    AddMaterials(out);
    AddAnimations(out);
    AddPrefabs(city, out);
    // The texture entries hold a JSON description with the size, not pixels.
    out.push_back({kMinimapTexture, ToText(Json{{"width", 512}, {"height", 384}})});
    out.push_back({kRouteMapTexture, ToText(Json{{"width", 640}, {"height", 576}})});
    out.push_back({kCoinSound, ToText(Json{{"generator", "tone"}, {"frequency", 1320}, {"seconds", Num(0.12)}, {"amplitude", Num(0.4)}})});
    AddSounds(out);
    AddWorkshopSounds(out);
    Json day = DayScene(city);
    // Additions must come before ToText below, as the text is a snapshot of the scene.
    day["objects"].push_back(SoundObject(kAmbienceSound, 0.35, true));
    // The garage's settings panel, hidden, for the pause menu to open; its loader applies the
    // saved effects, volume and window size when the drive starts.
    day["objects"].push_back(SettingsCanvas("drive_", 30));
    day["objects"].push_back(SettingsLoaderObject("main_camera", "sounds_loop"));
    out.push_back({"scenes/Day_Scene.json", ToText(day)});
    Json title = TitleScene();
    title["objects"].push_back(SoundObject(kMusicSound, 0.5, false));
    out.push_back({"scenes/Giris.json", ToText(title)});
    Json garage = GarageScene();
    // The level select is built from the same city as the driving scene, so both must get the same
    // one.
    garage["objects"].push_back(LevelSelectCanvas(city));
    garage["objects"].push_back(SoundObject(kMusicSound, 0.5, false));
    out.push_back({"scenes/Garage.json", ToText(garage)});
    out.push_back({"scenes/Shop.json", ToText(ShopScene())});
    AddYardContent(out);
    out.push_back({"scenes/drift.json", ToText(YardScene())});
    return out;
}

}  // namespace citygen
