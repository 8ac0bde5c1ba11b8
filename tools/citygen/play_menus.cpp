/*
 * Builds the interface used around a drive: gauges, pause menu, help card, result figures and the
 * level list. The functions only describe objects and components; behaviour comes from components
 * such as PauseMenu and HelpCard, which find labels and panels by id. AddPlayGauges and
 * AddPlayMenus extend a HUD owned by the caller, and the second refers to labels made by the
 * first, so both belong on the same HUD. LevelSelectCanvas instead returns a canvas of its own.
 */
#include "citygen/play_menus.h"

#include <string>

#include "citygen/ui_kit.h"

namespace citygen {

namespace {

const Rgba kPanel{0.08, 0.10, 0.14, 0.92};
// Panels opened over the pause menu hide it rather than let it show through.
const Rgba kSolidPanel{0.08, 0.10, 0.14, 1};
const Rgba kCard{0.13, 0.16, 0.21, 1};
const Rgba kGold{1, 0.80, 0.15};
const Rgba kRed{0.85, 0.20, 0.15};
const Rgba kGrey{0.35, 0.38, 0.42};
const Rgba kWhite{1, 1, 1};

// Both helpers aim at the object with id hud, where AddPlayMenus puts the two components. The
// method is a plain string, so a misspelt name still compiles.
Json Pause(const std::string& method) { return Binding("hud", "PauseMenu", method); }
Json Help(const std::string& method) { return Binding("hud", "HelpCard", method); }

// The pause menu: a column of buttons over a dimmed drive. Its SortOrderCanvas stops game time.
UiObj PausePanel() {
    UiObj p = Box("hud_pause", "Pause Menu", 0.5, 0.5, 0, 0, 440, 560);
    // Starts hidden. The PauseMenu component that holds it sits on the HUD root and not here,
    // because a script on an inactive object gets no updates and could not open it.
    p.Active(false);
    // Layer 7 is lower than the help card's 9, so the card, opened from this menu, lies on top.
    p.Add(OverlayCanvasC(7));
    p.Add(SortOrderCanvasC("hud_pause", 7));
    p.Add(ImageC(kPanel));
    p.Child(LabelObj("hud_pause_title", "PAUSED", 0.5, 1, 0, -20, 400, 60, 44, "MiddleCenter", kGold));
    const struct {
        const char* id;
        const char* caption;
        const char* method;
        Rgba colour;
    } buttons[] = {
        {"hud_pause_resume", "RESUME", "Resume", kGreen},
        {"hud_pause_restart", "RESTART LEVEL", "RestartLevel", {0.16, 0.45, 0.85}},
        {"hud_pause_help", "HELP", "OpenHelp", {0.16, 0.45, 0.85}},
        {"hud_pause_settings", "SETTINGS", "OpenSettings", {0.16, 0.45, 0.85}},
        {"hud_pause_garage", "GARAGE", "GoToGarage", kGrey},
        {"hud_pause_quit", "QUIT TO TITLE", "QuitToTitle", kGrey},
    };
    // The step of 74 is a button's height of 60 plus a gap of 14. The sixth button starts at -470
    // and ends at -530, within the panel's 560; a seventh would need a taller panel.
    double y = -100;
    for (const auto& b : buttons) {
        p.Child(ButtonObj(b.id, b.caption, 0.5, 1, 0, y, 340, 60, {Pause(b.method)}, b.colour));
        y -= 74;
    }
    return p;
}

// A swatch of a colour the player meets on the road, with what it means.
UiObj Legend(const std::string& id, Rgba colour, const std::string& text, double y) {
    // The text starts at 80, 20 past the 60 wide swatch, and its 740 fills the row up to 820. y is
    // measured down from the top of the card.
    UiObj row = Box(id, text, 0, 1, 40, y, 820, 40);
    UiObj swatch = Box(id + "_swatch", "Swatch", 0, 0.5, 0, 0, 60, 28);
    swatch.Add(ImageC(colour, false));
    row.Child(swatch);
    row.Child(LabelObj(id + "_text", text, 0, 0.5, 80, 0, 740, 40, 20, "MiddleLeft"));
    return row;
}

// The help card. It pauses the drive itself (HelpCard), so it carries no SortOrderCanvas. A
// dimmed screen behind it takes the pointer and the keys: the drive's own buttons wait until the
// card is closed, and Return presses GOT IT at once, the card's only control.
UiObj HelpPanel() {
    UiObj screen = FullScreen("hud_help", "Help Card");
    screen.Active(false);
    screen.Add(OverlayCanvasC(9));
    screen.Add(ImageC({0, 0, 0, 0.35}));
    UiObj p = Box("hud_help_card", "Card", 0.5, 0.5, 0, 0, 900, 560);
    p.Add(ImageC(kSolidPanel));
    p.Child(LabelObj("hud_help_title", "HOW TO DRIVE", 0.5, 1, 0, -18, 860, 56, 40, "MiddleCenter", kGold));
    UiObj controls = Box("hud_help_controls_box", "Controls", 0.5, 1, 0, -84, 840, 84);
    controls.Add(ImageC(kCard, false));
    // Left empty here; HelpCard holds it as controlsText.
    controls.Child(LabelObj("hud_help_controls", "", 0.5, 0.5, 0, 0, 820, 80, 20));
    p.Child(controls);
    p.Child(LabelObj("hud_help_route", "Follow the route: drive over every marker on the road, then park at the end stop.", 0, 1, 40,
                     -184, 820, 36, 20, "MiddleLeft"));
    // The legend rows are 40 high and 48 apart, so the last one ends at -458. The button's top
    // edge is at 560 - 24 - 60 = 476 below the card's top, so another row needs a taller card.
    p.Child(Legend("hud_help_marker", {0.15, 0.85, 0.3}, "A marker turns green once the bus has passed it.", -226));
    p.Child(Legend("hud_help_bay_white", kWhite, "The end stop's bay: stop with the whole bus inside its lines.", -274));
    p.Child(Legend("hud_help_bay_green", {0, 1, 0}, "The bay turns green while the bus stands right: wait for 3, 2, 1.", -322));
    p.Child(Legend("hud_help_time", kGold, "The clock at the top runs down: the more time left, the more stars.", -370));
    p.Child(Legend("hud_help_fuel", kRed, "ENGINE OFF or OUT OF FUEL above the speed: why the bus will not pull.", -418));
    p.Child(ButtonObj("hud_help_close", "GOT IT", 0.5, 0, 0, 24, 260, 60, {Help("CloseHelp")}, kGreen));
    screen.Child(p);
    return screen;
}

}  // namespace

// Speed, gear and the engine marker at the bottom middle of the screen, and the pause button.
void AddPlayGauges(UiObj& hud) {
    UiObj g = Box("hud_gauges", "Gauges", 0.5, 0, 0, 16, 250, 84);
    g.Add(ImageC(kPanel, false));
    // Aligned right against the unit beside it, so the number grows to the left and km/h stays
    // where it is.
    g.Child(LabelObj("hud_speed", "0", 0, 0.5, 10, 4, 120, 70, 52, "MiddleRight"));
    g.Child(LabelObj("hud_speed_unit", "km/h", 0, 0.5, 136, -18, 60, 30, 18, "MiddleLeft", {0.8, 0.8, 0.8}));
    UiObj gear = Box("hud_gear_box", "Gear", 1, 0.5, -10, 0, 60, 64);
    gear.Add(ImageC(kCard, false));
    gear.Child(LabelObj("hud_gear", "N", 0.5, 0.5, 0, 0, 60, 64, 44, "MiddleCenter", kGold));
    g.Child(gear);
    hud.Child(g);
    // Stands just above the gauges, which reach up to 16 + 84 = 100. DriveGauges holds both the
    // box and its text, as the one marker serves for a stopped engine and for an empty tank.
    UiObj marker = Box("hud_engine_marker", "Engine Marker", 0.5, 0, 0, 108, 250, 34);
    marker.Active(false);
    marker.Add(ImageC(kRed, false));
    marker.Child(LabelObj("hud_engine_marker_text", "ENGINE OFF", 0.5, 0.5, 0, 0, 250, 34, 20));
    hud.Child(marker);
    hud.Child(ButtonObj("hud_pause_button", "II", 1, 1, -228, -16, 60, 48, {Pause("Open")}, kGrey));
}

// The components go on the HUD root, which the bindings above name as hud. The four blockers and
// the drive_ settings panel are not made here, so the scene that uses this must contain objects
// with those ids.
void AddPlayMenus(UiObj& hud) {
    hud.Add(Json{{"type", "DriveGauges"},
                 {"speedText", Ref("hud_speed", "Text")},
                 {"gearText", Ref("hud_gear", "Text")},
                 {"engineMarker", Ref("hud_engine_marker")},
                 {"engineMarkerText", Ref("hud_engine_marker_text", "Text")}});
    hud.Add(Json{{"type", "PauseMenu"},
                 {"panel", Ref("hud_pause")},
                 // The garage's settings panel, which the drive carries hidden (drive_ prefix).
                 {"settingsPanel", Ref("drive_settings_panel")},
                 {"helpCard", Ref("hud", "HelpCard")},
                 {"blockers", Json::array({Ref("hud_success"), Ref("hud_failed"), Ref("hud_buygas"), Ref("hud_playlevel")})}});
    // PauseMenu refers to this component and this one refers back to the pause panel, as the card
    // can be opened from the pause menu as well as on its own.
    hud.Add(Json{{"type", "HelpCard"},
                 {"card", Ref("hud_help")},
                 {"controlsText", Ref("hud_help_controls", "Text")},
                 {"pausePanel", Ref("hud_pause")}});
    hud.Child(PausePanel());
    hud.Child(HelpPanel());
}

// Gives a result panel three rows of caption and value, starting at top and going down by 32: a
// top of -100 puts them at -100, -132 and -164. The prefix keeps the ids of several panels apart,
// so each panel needs its own.
void AddFinishFigures(UiObj& panel, const std::string& prefix, double top, bool failed) {
    Json details{{"type", "FinishDetails"},
                 {"timeText", Ref(prefix + "_time", "Text")},
                 {"bestTimeText", Ref(prefix + "_best", "Text")},
                 {"coinsText", Ref(prefix + "_coins", "Text")}};
    // Only the reference is made here; a caller that passes failed must add the label with the
    // _reason id itself.
    if (failed) details["reasonText"] = Ref(prefix + "_reason", "Text");
    panel.Add(details);
    const struct {
        const char* what;
        const char* caption;
        Rgba colour;
    } rows[] = {{"_time", "TIME", kWhite}, {"_best", "BEST TIME", kWhite}, {"_coins", "COINS", kGold}};
    double y = top;
    for (const auto& r : rows) {
        panel.Child(LabelObj(prefix + r.what + "_caption", r.caption, 0.5, 1, -120, y, 200, 30, 22, "MiddleLeft", {0.8, 0.8, 0.8}));
        panel.Child(LabelObj(prefix + r.what, "-", 0.5, 1, 110, y, 240, 30, 24, "MiddleLeft", r.colour));
        y -= 32;
    }
}

// Makes one row per level, and the row's index is the level's number everywhere: in the ids, in
// the rows array and in the argument to PlayLevel. Only the caption counts from 1.
Json LevelSelectCanvas(const City& city) {
    UiObj ui = CanvasRoot("levels", "Level Select", 2);
    Json rows = Json::array();
    UiObj panel = FullScreen("levels_panel", "Levels");
    panel.Active(false);
    panel.Add(ImageC({0.05, 0.06, 0.08, 0.96}));
    panel.Child(LabelObj("levels_title", "CHOOSE A LEVEL", 0.5, 1, 0, -24, 800, 64, 44, "MiddleCenter", kGold));
    const int count = static_cast<int>(city.levels.size());
    const int perColumn = count > 6 ? (count + 1) / 2 : count;
    for (int i = 0; i < count; ++i) {
        const RoutePlan& r = city.levels[i];
        const std::string id = "levels_row" + std::to_string(i);
        const int column = i / perColumn, line = i % perColumn;
        // Rows are 600 wide, so columns centred at -310 and 310 leave 20 between them.
        const double x = count > 6 ? (column == 0 ? -310 : 310) : 0;
        UiObj row = Box(id, r.name, 0.5, 1, x, -110 - line * 100, 600, 88);
        row.Add(ImageC(kCard, false));
        row.Child(LabelObj(id + "_name", "LEVEL " + std::to_string(i + 1), 0, 1, 16, -8, 200, 36, 28, "MiddleLeft"));
        // start and end are indices into the city's stops.
        row.Child(LabelObj(id + "_route", city.stops[r.start].name + " to " + city.stops[r.end].name, 0, 0, 16, 8, 430, 30, 17,
                           "MiddleLeft", {0.75, 0.78, 0.82}));
        Json stars = Json::array();
        for (int s = 0; s < 3; ++s) {
            const std::string sid = id + "_star" + std::to_string(s);
            UiObj star = Box(sid, "Star", 0, 1, 230 + s * 34, -16, 22, 22);
            // A square turned by 45 degrees stands in for a star. Its diagonal is about 31, which
            // fits the spacing of 34.
            star.Rotate(45).Add(ImageC(kGrey, false));
            row.Child(star);
            stars.push_back(Ref(sid, "Image"));
        }
        row.Child(LabelObj(id + "_best_caption", "BEST", 0, 1, 350, -8, 50, 36, 15, "MiddleLeft", {0.75, 0.78, 0.82}));
        row.Child(LabelObj(id + "_best", "-", 0, 1, 396, -8, 80, 36, 22, "MiddleLeft"));
        // Two calls in this order: PlayLevel receives the level's index, then SelectCar runs as it
        // does for the garage's DRIVE button. The garage canvas must therefore be in the same
        // scene.
        row.Child(ButtonObj(id + "_play", "PLAY", 1, 0.5, -12, 0, 130, 60,
                            {Binding("levels", "LevelSelect", "PlayLevel", i), Binding("garage", "VehicleSelect", "SelectCar")},
                            kGreen));
        // Shown instead of PLAY until the level is reached.
        UiObj lock = Box(id + "_locked", "Locked", 1, 0.5, -12, 0, 130, 60);
        lock.Active(false).Add(ImageC(kGrey, false));
        lock.Child(LabelObj(id + "_locked_label", "LOCKED", 0.5, 0.5, 0, 0, 130, 60, 20, "MiddleCenter", {0.8, 0.8, 0.8}));
        row.Child(lock);
        panel.Child(row);
        rows.push_back(Json{{"row", Ref(id)},
                            {"play", Ref(id + "_play")},
                            {"locked", Ref(id + "_locked")},
                            {"bestTimeText", Ref(id + "_best", "Text")},
                            {"stars", stars},
                            {"minutes", r.minutes},
                            {"seconds", r.seconds}});
    }
    panel.Child(ButtonObj("levels_close", "BACK", 0.5, 0, 0, 24, 240, 60, {Binding("levels", "LevelSelect", "Close")}, kGrey, true));
    // Added after the loop because rows must be complete. The component sits on the canvas root,
    // which stays active while the panel is hidden, so the LEVELS button can reach it.
    ui.Add(Json{{"type", "LevelSelect"}, {"rows", rows}, {"panel", Ref("levels_panel")}});
    ui.Child(ButtonObj("levels_open", "LEVELS", 0, 1, 16, -16, 200, 60, {Binding("levels", "LevelSelect", "Open")}));
    // Added after the LEVELS button so that the open panel covers it.
    ui.Child(panel);
    return ui.Build();
}

}  // namespace citygen
