/*
 * Builds the driving scene's interface and its supporting objects as JSON. DrivingInterface
 * returns one canvas tree, which HudCanvas puts together from small builders, adding children in
 * the order they are to be drawn; DrivingSceneExtras returns the cameras, guide beacon, gesture
 * object and street map. Parts find each other by string id alone, through Ref and Binding, and
 * many ids are composed from a prefix, so renaming an object means changing each place that spells
 * its id. The two results belong in the same scene, because components on the canvas refer to the
 * map cameras, the beacon and the gesture object.
 */
#include "citygen/hud.h"

#include <algorithm>
#include <string>

#include "citygen/content.h"
#include "citygen/play_menus.h"
#include "citygen/scene_kit.h"
#include "citygen/ui_kit.h"

namespace citygen {

namespace {

// The fourth number is the opacity, so the drive stays faintly visible behind a panel and plainly
// visible behind the pause dimming.
const Rgba kPanel{0.08, 0.10, 0.14, 0.88};
const Rgba kDim{0, 0, 0, 0.55};
const Rgba kGold{1, 0.80, 0.15};
const Rgba kRed{0.85, 0.20, 0.15};
const Rgba kGrey{0.35, 0.38, 0.42};

Json Call(const std::string& id, const std::string& type, const std::string& method) { return Binding(id, type, method); }
Json Call(const std::string& id, const std::string& type, const std::string& method, const Json& arg) {
    return Binding(id, type, method, arg);
}
// Shorthand for UIController's show and hide methods, which take one bool. Method names travel as
// plain strings, so the C++ compiler does not catch a misspelt one.
Json Hud(const std::string& method, bool on) { return Call("hud", "UIController", method, on); }
Json Game(const std::string& method) { return Call("game_controller", "GameController", method); }

UiObj Label(const std::string& id, const std::string& text, double ax, double ay, double x, double y, double w, double h, int size,
            const std::string& align = "MiddleCenter", Rgba colour = {1, 1, 1}) {
    // The text serves as the object's name as well as its content, so rewording a label renames
    // the object; references are unaffected because they go by id.
    UiObj l = Box(id, text, ax, ay, x, y, w, h);
    l.Add(TextC(text, size, align, colour));
    return l;
}

// A bar: a dark track and a filled image over it.
UiObj Bar(const std::string& id, const std::string& caption, double y, Rgba colour) {
    UiObj bar = Box(id, caption, 0, 1, 16, y, 260, 26);
    bar.Add(ImageC(kGrey, false));
    // The id of the fill is part of the contract with HudCanvas: a bar called hud_fuel yields
    // hud_fuel_fill, which UIController names as its fuelFilledImage.
    UiObj fill = FullScreen(id + "_fill", "Fill");
    fill.Add(FilledImageC(colour, 1));
    bar.Child(fill);
    bar.Child(Label(id + "_caption", caption, 0, 0.5, 8, 0, 120, 26, 16, "MiddleLeft"));
    return bar;
}

UiObj Warning(const std::string& id, const std::string& text, double y) {
    // Sits beside the bar with the same y: the bar covers 16 to 276 across, and 284 leaves a gap
    // of 8. It starts hidden, and UIController holds the reference to it.
    UiObj w = Box(id, text, 0, 1, 284, y, 130, 26);
    w.Active(false);
    w.Add(ImageC(kRed, false));
    w.Child(Label(id + "_text", text, 0.5, 0.5, 0, 0, 130, 26, 16));
    return w;
}

// Stars of the completed panel: one display per result, each showing that many stars.
UiObj Stars(const std::string& id, int count) {
    // The displays for one, two and three stars lie on the same spot and start hidden, so no more
    // than one of them should be shown at a time.
    UiObj s = Box(id, std::to_string(count) + (count == 1 ? " Star" : " Stars"), 0.5, 0.5, 0, 40, 300, 90);
    s.Active(false);
    for (int i = 0; i < 3; ++i) {
        // A square turned into a diamond: gold for the stars earned, grey for the rest.
        UiObj star = Box(id + "_s" + std::to_string(i), "Star", 0.5, 0.5, (i - 1) * 90, 0, 56, 56);
        // A turned square of 56 is about 79 wide across its diagonal, which fits the spacing of 90
        // without touching its neighbour. With a count of 2, places 0 and 1 are gold and place 2
        // is grey.
        star.Rotate(45).Add(ImageC(i < count ? kGold : kGrey, false));
        s.Child(star);
    }
    return s;
}

// An empty id leaves its field out of the component instead of writing a reference to nothing. The
// success panel has no retry caption and the failed panel no next button, and each passes an empty
// string there.
Json FinishLevelC(const std::string& next, const std::string& infinite, const std::string& title, const std::string& retry) {
    Json j{{"type", "FinishLevel"}, {"levelNumText", Ref(title, "Text")}};
    if (!next.empty()) j["nextLevelButton"] = Ref(next, "Button");
    j["goInifinityButton"] = Ref(infinite, "Button");
    if (!retry.empty()) j["retryButtonText"] = Ref(retry, "Text");
    return j;
}

// A panel over the drive. A dimmed backdrop far larger than any screen lies under it and takes
// the pointer and the keys: the drive's own buttons (RETURN TO START, the minimap's zoom) wait
// until the panel is closed. Drawn before the panel's face, as its first child.
UiObj ModalPanel(const std::string& id, const std::string& name, double w, double h, int order) {
    // Gives each panel its frame: hidden, on a canvas with its own order, with backdrop and face
    // as the first two children. Callers add their content afterwards, which puts it above the
    // face; a child added before these two would be covered.
    UiObj p = Box(id, name, 0.5, 0.5, 0, 0, w, h);
    p.Active(false);
    // Panels with a higher order lie on top: the fuel panel uses 6, the finish and route offer
    // panels 5.
    p.Add(OverlayCanvasC(order));
    p.Add(SortOrderCanvasC(id, order));
    p.Child(Box(id + "_backdrop", "Backdrop", 0.5, 0.5, 0, 0, 8000, 8000).Add(ImageC({0, 0, 0, 0.35})));
    p.Child(FullScreen(id + "_face", "Face").Add(ImageC(kPanel)));
    return p;
}

UiObj SuccessPanel() {
    UiObj p = ModalPanel("hud_success", "Finish Success", 560, 560, 5);
    // These ids point at objects added further down in this function; the empty last argument
    // stands for the missing retry caption.
    p.Add(FinishLevelC("hud_next", "hud_success_infinite", "hud_success_title", ""));
    p.Child(Label("hud_success_title", "Level 1 Completed!", 0.5, 1, 0, -24, 520, 56, 34));
    // Makes hud_star1 to hud_star3, the ids UIController uses for its three result displays.
    for (int n = 1; n <= 3; ++n) p.Child(Stars("hud_star" + std::to_string(n), n));
    AddFinishFigures(p, "hud_success", -300, false);
    // Only NextLevel is bound here, with no call that hides the panel, unlike on the infinite mode
    // button below.
    UiObj next = ButtonObj("hud_next", "NEXT LEVEL", 0.5, 0, 0, 28, 260, 64, {Game("NextLevel")}, kGreen);
    next.Add(Json{{"type", "DisableButtonWhenLevelsComplete"}});
    p.Child(next);
    // Starting infinite mode leaves three things on screen that belong to the finished level, so
    // the button also hides this panel, the dimming overlay and the clock.
    p.Child(ButtonObj("hud_success_infinite", "INFINITE MODE", 0.5, 0, 0, 104, 260, 56,
                      {Game("PlayInfiniteMode"), Hud("ShowFinishSuccess", false), Hud("ShowPauseOverlay", false),
                       Hud("ShowTimeDown", false)}));
    return p;
}

UiObj FailedPanel() {
    UiObj p = ModalPanel("hud_failed", "Finish Failed", 600, 440, 5);
    p.Add(FinishLevelC("", "hud_failed_infinite", "hud_failed_title", "hud_retry_label"));
    p.Child(Label("hud_failed_title", "Level 1 Failed!", 0.5, 1, 0, -24, 520, 56, 34));
    p.Child(Label("hud_failed_reason", "Time is up.", 0.5, 1, 0, -90, 560, 64, 22));
    AddFinishFigures(p, "hud_failed", -170, true);
    p.Child(ButtonObj("hud_retry", "Try Again", 0.5, 0, -140, 28, 240, 64, {Game("RestartGame")}, kGreen));
    // The call goes to the PauseMenu component on the hud object, not to a component of this
    // panel.
    p.Child(ButtonObj("hud_failed_garage", "GARAGE", 0.5, 0, 140, 28, 240, 64, {Call("hud", "PauseMenu", "GoToGarage")}, kGrey));
    // Binds the same calls as the success panel's infinite mode button, except that it hides the
    // failed panel; a change to one usually has to be made in the other.
    p.Child(ButtonObj("hud_failed_infinite", "NEW ROUTES", 0.5, 0, 0, 104, 260, 56,
                      {Game("PlayInfiniteMode"), Hud("ShowFinishFailed", false), Hud("ShowPauseOverlay", false),
                       Hud("ShowTimeDown", false)}));
    return p;
}

UiObj BuyGasPanel() {
    UiObj p = ModalPanel("hud_buygas", "Fuel And Repair", 640, 420, 6);
    // The component sits on the panel itself, which is why the buttons below bind to the panel's
    // id. Most of the ids it refers to are composed in the row helper, so the strings there and
    // here must stay in step.
    p.Add(Json{{"type", "BuyGasUI"},
               {"coinsText", Ref("hud_buygas_coins", "Text")},
               {"damageCoinsText", Ref("hud_buygas_damage_price", "Text")},
               {"fuelCoinsText", Ref("hud_buygas_fuel_price", "Text")},
               {"damageFillImage", Ref("hud_buygas_damage_fill", "Image")},
               {"fuelFillImage", Ref("hud_buygas_fuel_fill", "Image")},
               {"damageButton", Ref("hud_buygas_repair", "Button")},
               {"fuelButton", Ref("hud_buygas_fill", "Button")},
               {"freeDamageButton", Ref("hud_buygas_repair_free", "Button")},
               {"freeFuelButton", Ref("hud_buygas_fill_free", "Button")}});
    const std::string gas = "hud_buygas";
    p.Child(Label(gas + "_title", "OUT OF FUEL", 0.5, 1, 0, -20, 600, 50, 32));
    p.Child(Label(gas + "_coins", "0 $", 1, 1, -20, -20, 160, 40, 22, "MiddleRight", kGold));
    // Makes one line of the panel. The word in what selects the bound methods, and anything other
    // than fuel gets the repair ones. It also names the bar, fill and price, while pay and free
    // name the buttons: the fuel row yields hud_buygas_fuel_fill for the image but hud_buygas_fill
    // for the button, two ids that are easily confused.
    auto row = [&](const std::string& what, const std::string& caption, double y, const std::string& pay, const std::string& free,
                   Rgba colour) {
        // Across the panel's 640 units a row runs bar 30 to 280, price 290 to 370, paid button 380
        // to 490 and free button 500 to 610, which leaves 30 at either side.
        UiObj track = Box(gas + "_" + what + "_bar", caption, 0, 0.5, 30, y, 250, 26);
        track.Add(ImageC(kGrey, false));
        UiObj fill = FullScreen(gas + "_" + what + "_fill", "Fill");
        fill.Add(FilledImageC(colour, 1));
        track.Child(fill);
        track.Child(Label(gas + "_" + what + "_caption", caption, 0, 0.5, 8, 0, 120, 26, 16, "MiddleLeft"));
        p.Child(track);
        p.Child(Label(gas + "_" + what + "_price", "50 $", 0, 0.5, 290, y, 80, 30, 20, "MiddleCenter", kGold));
        p.Child(ButtonObj(gas + "_" + pay, what == "fuel" ? "FILL UP" : "REPAIR", 0, 0.5, 380, y, 110, 44,
                          {Call(gas, "BuyGasUI", what == "fuel" ? "FullFuel" : "FullDamage")}, kGreen));
        p.Child(ButtonObj(gas + "_" + free, "FREE (AD)", 0, 0.5, 500, y, 110, 44,
                          {Call(gas, "BuyGasUI", what == "fuel" ? "FreeFuel" : "FreeDamage")}));
    };
    row("fuel", "FUEL", 60, "fill", "fill_free", kGold);
    row("damage", "CONDITION", -10, "repair", "repair_free", kGreen);
    p.Child(ButtonObj(gas + "_garage", "GARAGE", 0.5, 0, -140, 24, 200, 56, {Call(gas, "BuyGasUI", "GoToGarage")}, kGrey));
    // The dimming overlay is a separate object, so closing has to hide it along with the panel, or
    // the screen would stay dark.
    p.Child(ButtonObj(gas + "_close", "CLOSE", 0.5, 0, 140, 24, 200, 56, {Hud("ShowBuyGas", false), Hud("ShowPauseOverlay", false)},
                      kGrey));
    return p;
}

UiObj RouteOfferPanel() {
    UiObj p = ModalPanel("hud_playlevel", "Route Offer", 900, 560, 5);
    // Joins the panel to the route map camera, which DrivingSceneExtras makes, and to the texts
    // below, which hold sample values at first.
    p.Add(Json{{"type", "PickLevelUI"},
               {"wholeCamera", Ref("route_map_camera", "Camera")},
               {"target", Ref("hud_playlevel_map", "GestureTarget")},
               {"costText", Ref("hud_playlevel_cost", "Text")},
               {"distanceText", Ref("hud_playlevel_distance", "Text")},
               {"timerText", Ref("hud_playlevel_time", "Text")},
               {"movingSpeed", 4}});
    UiObj map = Box("hud_playlevel_map", "Map", 0, 0.5, 24, 0, 560, 500);
    map.Add(Json{{"type", "RawImage"}, {"texture", Asset(kRouteMapTexture)}});
    // The city map is drawn only while the offer is on screen.
    map.Add(Json{{"type", "CameraViewer"}, {"camera", Ref("route_map_camera", "Camera")}});
    // PickLevelUI's target field refers to this component, so it has to stay on the map object.
    map.Add(Json{{"type", "GestureTarget"}});
    p.Child(map);
    p.Child(Label("hud_playlevel_title", "NEW ROUTE", 1, 1, -24, -24, 280, 50, 30));
    // Captions end 200 from the right edge and values begin 184 from it, 160 wide and ending at
    // 24, which leaves 16 between the columns. The three rows are 50 apart.
    p.Child(Label("hud_playlevel_cost_caption", "FARE", 1, 1, -200, -100, 120, 36, 20, "MiddleLeft"));
    p.Child(Label("hud_playlevel_cost", "$ 100", 1, 1, -24, -100, 160, 36, 24, "MiddleRight", kGold));
    p.Child(Label("hud_playlevel_distance_caption", "DISTANCE", 1, 1, -200, -150, 120, 36, 20, "MiddleLeft"));
    p.Child(Label("hud_playlevel_distance", "0 m", 1, 1, -24, -150, 160, 36, 24, "MiddleRight"));
    p.Child(Label("hud_playlevel_time_caption", "TIME", 1, 1, -200, -200, 120, 36, 20, "MiddleLeft"));
    p.Child(Label("hud_playlevel_time", "9:59", 1, 1, -24, -200, 160, 36, 24, "MiddleRight"));
    p.Child(ButtonObj("hud_playlevel_play", "PLAY", 1, 0, -24, 100, 280, 64,
                      {Game("PlayInifiniteLevel"), Hud("ShowPlayLevel", false), Hud("ShowPauseOverlay", false)}, kGreen));
    // Unlike PLAY, this first tells PickLevelUI to close, then hides the panel and the overlay as
    // PLAY does.
    p.Child(ButtonObj("hud_playlevel_close", "CLOSE", 1, 0, -24, 24, 280, 56,
                      {Call("hud_playlevel", "PickLevelUI", "Close"), Hud("ShowPlayLevel", false), Hud("ShowPauseOverlay", false)},
                      kGrey));
    return p;
}

// An arrow drawn pointing up, `size` across: a shaft and a two-bar head meeting at the tip.
// Turning the returned object turns the whole arrow.
UiObj Arrow(const std::string& id, const std::string& name, double size, Rgba colour, bool active = true) {
    // The shape is laid out on a grid of 40 units and scaled by k. Bars are 7k thick but at least
    // 3, a floor that takes effect below a size of about 17: the bus mark of 26 has k = 0.65 and
    // bars of 4.55.
    const double k = size / 40.0, t = std::max(3.0, 7 * k);
    UiObj a = Box(id, name, 0.5, 0.5, 0, 0, size, size);
    a.Active(active);
    a.Child(Box(id + "_shaft", "Shaft", 0.5, 0.5, 0, -2 * k, t, 30 * k).Add(ImageC(colour, false)));
    // At size 40 a head bar is 22 long and tilted by 45 degrees, so its upper end lies about 7.8
    // above its centre, at 16.3. Both bars meet there, a little past the middle line, while the
    // shaft stops at 13 and stays beneath the tip.
    a.Child(Box(id + "_left", "Head", 0.5, 0.5, -6.5 * k, 8.5 * k, 22 * k, t).Rotate(45).Add(ImageC(colour, false)));
    a.Child(Box(id + "_right", "Head", 0.5, 0.5, 6.5 * k, 8.5 * k, 22 * k, t).Rotate(-45).Add(ImageC(colour, false)));
    return a;
}

// The map's marks: the route's points ahead, its end stop (or the offered stops) and the bus.
// The templates stay inactive; RouteGuide lays out copies of them over the map's picture.
void MinimapMarks(UiObj& m) {
    UiObj point = Box("hud_map_point", "Route Point Mark", 0.5, 0.5, 0, 0, 9, 9).Rotate(45);
    point.Active(false).Add(ImageC({1, 1, 1}, false));
    // A child of the turned square turns and hides with it. The 5-unit core inside 9 leaves a
    // white rim of 2, which sets the mark off from the map's colours.
    point.Child(Box("hud_map_point_core", "Core", 0.5, 0.5, 0, 0, 5, 5).Add(ImageC({0.1, 0.45, 0.95}, false)));
    m.Child(point);
    UiObj stop = Box("hud_map_stop", "Stop Mark", 0.5, 0.5, 0, 0, 16, 16).Rotate(45);
    stop.Active(false).Add(ImageC({0, 0, 0}, false));
    stop.Child(Box("hud_map_stop_core", "Core", 0.5, 0.5, 0, 0, 11, 11).Add(ImageC(kGold, false)));
    m.Child(stop);
    // There is a single bus, so this mark is used itself rather than copied, and Arrow's default
    // leaves it active.
    m.Child(Arrow("hud_map_bus", "Bus Mark", 26, {0.9, 0.12, 0.1}));
}

UiObj Minimap(const City& city) {
    // The same shape as the map camera's picture (4:3), so marks land where the picture shows.
    UiObj m = Box("hud_minimap", "Minimap", 0, 0, 16, 16, 300, 225);
    m.Add(Json{{"type", "RawImage"}, {"texture", Asset(kMinimapTexture)}});
    // The map camera draws at the size the panel takes on screen, not at its texture's first.
    m.Add(Json{{"type", "RenderTextureFit"}});
    m.Add(Json{{"type", "GestureTarget"}});
    // The target is the minimap's own GestureTarget, and the borders are the city's extent plus 40
    // metres on each side: a city from -300 to 300 gives -340 and 340.
    m.Add(Json{{"type", "MinimapUI"},
               {"minimapCamera", Ref("minimap_camera", "Camera")},
               {"target", Ref("hud_minimap", "GestureTarget")},
               {"zoomInButton", Ref("hud_zoom_in", "Button")},
               {"zoomOutButton", Ref("hud_zoom_out", "Button")},
               {"leftRightBorder", Json::array({Num(city.minX - 40), Num(city.maxX + 40)})},
               {"upDownBorder", Json::array({Num(city.minZ - 40), Num(city.maxZ + 40)})},
               {"gestureManager", Ref("gestures", "GestureManager")},
               {"recognizer", Ref("gestures", "DragRecognizer")}});
    // The marks go in before the zoom buttons, so a mark near the corner is drawn under the
    // buttons.
    MinimapMarks(m);
    // No calls are bound to either zoom button; MinimapUI receives both buttons by reference
    // instead.
    m.Child(ButtonObj("hud_zoom_in", "+", 1, 1, -6, -6, 44, 44, {}, kGrey));
    m.Child(ButtonObj("hud_zoom_out", "-", 1, 1, -6, -56, 44, 44, {}, kGrey));
    return m;
}

// Where to go next: an arrow that points at the route's next point (or the bay), and how far.
UiObj Direction() {
    // Placed beside the clock: the clock is 220 wide and centred, so it ends at 110, and this
    // panel of 116 centred on 176 begins at 118. Both hang 12 below the top edge and are 64 high.
    UiObj d = Box("hud_direction", "Direction", 0.5, 1, 176, -12, 116, 64);
    d.Add(ImageC(kPanel, false));
    UiObj arrow = Arrow("hud_direction_arrow", "Arrow", 46, kGold);
    // Arrow centres what it returns, so it is moved left here to make room for the distance text.
    arrow.At(-30, 0);
    d.Child(arrow);
    d.Child(Label("hud_direction_distance", "0 m", 1, 0.5, -6, 0, 60, 40, 18, "MiddleRight"));
    return d;
}

// The parking aid: a top-down diagram of the bay ahead with its six sensors and the bus, and a
// hint. Up is the bay's direction of travel; the kerb is on the right.
UiObj ParkingAid() {
    // The aid watches from an always-active holder; the panel inside it comes and goes.
    UiObj holder = FullScreen("hud_parking_aid", "Parking Aid");
    UiObj p = Box("hud_parking", "Parking Panel", 1, 0.5, -16, 60, 200, 330);
    p.Active(false);
    p.Add(ImageC(kPanel, false));
    p.Child(Label("hud_parking_title", "PARKING", 0.5, 1, 0, -4, 180, 28, 18));
    UiObj diagram = Box("hud_parking_diagram", "Diagram", 0.5, 0.5, -8, 4, 150, 240);
    // The bay reaches 42 to the right of the middle and the kerb begins at 48, so a gap of 6
    // separates them at first.
    diagram.Child(Box("hud_parking_kerb", "Kerb", 0.5, 0.5, 50, 0, 4, 228).Add(ImageC({0.75, 0.75, 0.72}, false)));
    diagram.Child(Box("hud_parking_bay", "Bay", 0.5, 0.5, 0, 0, 84, 204).Add(ImageC({0.85, 0.85, 0.85, 0.3}, false)));
    diagram.Child(Box("hud_parking_bus", "Bus", 0.5, 0.5, 0, 0, 60, 144).Add(ImageC({0.25, 0.55, 1.0, 0.55}, false)));
    // All six start stacked in the middle of the diagram. The number in the id fixes a sensor's
    // place in the component's list below, so the two have to agree in order and count.
    for (int i = 0; i < 6; ++i)
        diagram.Child(Box("hud_parking_sensor" + std::to_string(i), "Sensor", 0.5, 0.5, 0, 0, 8, 8).Add(ImageC(kGrey, false)));
    p.Child(diagram);
    p.Child(Label("hud_parking_hint", "Move forward", 0.5, 0, 0, 6, 184, 40, 20, "MiddleCenter", kGold));
    holder.Child(p);
    // Shapes are passed as RectTransforms and sensors as Images, so the component can reach the
    // layout of the former and the picture of the latter.
    holder.Add(Json{{"type", "ParkingAid"},
               {"panel", Ref("hud_parking")},
               {"sensors", Json::array({Ref("hud_parking_sensor0", "Image"), Ref("hud_parking_sensor1", "Image"),
                                        Ref("hud_parking_sensor2", "Image"), Ref("hud_parking_sensor3", "Image"),
                                        Ref("hud_parking_sensor4", "Image"), Ref("hud_parking_sensor5", "Image")})},
               {"bayShape", Ref("hud_parking_bay", "RectTransform")},
               {"busShape", Ref("hud_parking_bus", "RectTransform")},
               {"kerbShape", Ref("hud_parking_kerb", "RectTransform")},
               {"hintText", Ref("hud_parking_hint", "Text")}});
    return holder;
}

// Assembles the whole canvas. The controllers go on the root first and may name children added
// later, since a reference is only an id. The order of the children matters: later ones are drawn
// over earlier ones.
UiObj HudCanvas(const City& city) {
    UiObj hud = CanvasRoot("hud", "HUD", 1);
    // References with an id alone name whole objects to be shown or hidden; those with a type name
    // the component whose text or fill changes.
    hud.Add(Json{{"type", "UIController"},
                 {"buyGas", Ref("hud_buygas")},
                 {"finishFailed", Ref("hud_failed")},
                 {"finishSuccess", Ref("hud_success")},
                 {"finishSuccess1Star", Ref("hud_star1")},
                 {"finishSuccess2Star", Ref("hud_star2")},
                 {"finishSuccess3Star", Ref("hud_star3")},
                 {"playLevel", Ref("hud_playlevel")},
                 {"damageIndicatior", Ref("hud_damage_warning")},
                 {"fuelIndicatior", Ref("hud_fuel_warning")},
                 {"minimapIndicatior", Ref("hud_minimap_hint")},
                 {"pauseOverlay", Ref("hud_overlay")},
                 {"timeDown", Ref("hud_timedown")},
                 {"timerCount", Ref("hud_countdown")},
                 {"infoBox", Ref("hud_info", "InfoBox")},
                 {"damageFilledImage", Ref("hud_damage_fill", "Image")},
                 {"fuelFilledImage", Ref("hud_fuel_fill", "Image")},
                 {"countDownText", Ref("hud_countdown_text", "Text")},
                 {"timerText", Ref("hud_timer_text", "Text")}});
    // CoinController refers to this source for its coin sound. With playOnAwake off, the source
    // stays silent when the scene starts.
    hud.Add(Json{{"type", "AudioSource"}, {"playOnAwake", false}});
    // The flight of a coin is described by four objects: where it starts, the icon where it ends,
    // the layer that holds it and the hidden coin used as the template.
    hud.Add(Json{{"type", "CoinController"},
                 {"animateFrom", Ref("hud_coin_from", "RectTransform")},
                 {"animateTo", Ref("hud_coin_icon", "RectTransform")},
                 {"animationContainer", Ref("hud_coin_fx", "RectTransform")},
                 {"coinPrefab", Ref("hud_coin", "RectTransform")},
                 {"audioSource", Ref("hud", "AudioSource")},
                 {"coinClip", Asset(kCoinSound)},
                 {"coinsText", Ref("hud_coins_text", "Text")},
                 {"animationDuration", Num(0.8)}});

    // Ties together objects from several builders: the arrow panel, the minimap with its marks,
    // the two notices below, and the beacon and map camera from DrivingSceneExtras.
    hud.Add(Json{{"type", "RouteGuide"},
                 {"arrow", Ref("hud_direction_arrow", "RectTransform")},
                 {"distanceText", Ref("hud_direction_distance", "Text")},
                 {"directionPanel", Ref("hud_direction")},
                 {"beacon", Ref("guide_beacon")},
                 {"minimapCamera", Ref("minimap_camera", "Camera")},
                 {"mapRect", Ref("hud_minimap", "RectTransform")},
                 {"busMark", Ref("hud_map_bus", "RectTransform")},
                 {"pointMark", Ref("hud_map_point", "RectTransform")},
                 {"stopMark", Ref("hud_map_stop", "RectTransform")},
                 {"missedNotice", Ref("hud_missed")},
                 {"offerNotice", Ref("hud_offer")}});
    hud.Child(Minimap(city));
    hud.Child(Direction());
    // The clock ends 76 below the top edge, so 84 leaves a gap of 8. The route offer hint takes
    // the same place, so the two notices are meant to be seen one at a time.
    UiObj missed = Box("hud_missed", "Missed Point", 0.5, 1, 0, -84, 460, 40);
    missed.Active(false);
    missed.Add(ImageC(kPanel, false));
    missed.Child(Label("hud_missed_text", "MISSED A MARKER - TURN BACK", 0.5, 0.5, 0, 0, 450, 40, 22, "MiddleCenter", kGold));
    hud.Child(missed);
    UiObj offer = Box("hud_offer", "Route Offer Hint", 0.5, 1, 0, -84, 660, 40);
    offer.Active(false);
    offer.Add(ImageC(kPanel, false));
    offer.Child(Label("hud_offer_text", "PARK AT A BUS STOP ON THE MAP FOR A NEW ROUTE", 0.5, 0.5, 0, 0, 650, 40, 20, "MiddleCenter", kGold));
    hud.Child(offer);
    UiObj timer = Box("hud_timedown", "Time Down", 0.5, 1, 0, -12, 220, 64);
    timer.Add(ImageC(kPanel, false));
    timer.Child(Label("hud_timer_text", "00:00", 0.5, 0.5, 0, 0, 220, 64, 40));
    hud.Child(timer);
    hud.Child(Bar("hud_fuel", "FUEL", -16, kGold));
    // The bars are 26 high: the first runs from 16 to 42 below the top edge and this one starts at
    // 50. Each warning repeats the y of its bar, so the two have to move together.
    hud.Child(Bar("hud_damage", "CONDITION", -50, kGreen));
    hud.Child(Warning("hud_fuel_warning", "LOW FUEL", -16));
    hud.Child(Warning("hud_damage_warning", "DAMAGED", -50));

    UiObj coins = Box("hud_coins", "Coins", 1, 1, -16, -16, 200, 48);
    coins.Add(ImageC(kPanel, false));
    UiObj icon = Box("hud_coin_icon", "Coin Icon", 0, 0.5, 8, 0, 36, 36);
    icon.Add(ImageC(kGold, false));
    coins.Child(icon);
    coins.Child(Label("hud_coins_text", "500 $", 1, 0.5, -12, 0, 140, 48, 26, "MiddleRight", kGold));
    hud.Child(coins);

    hud.Child(ButtonObj("hud_return", "RETURN TO START", 1, 0, -16, 16, 200, 56, {Game("GoToStart")}, kGrey));
    // The minimap ends at 316 from the left edge, so the hint starts 6 beyond it, with its
    // arrowhead pointing back at the map.
    UiObj hint = Box("hud_minimap_hint", "Minimap Hint", 0, 0, 322, 180, 160, 40);
    hint.Active(false);
    hint.Add(ImageC(kGold, false));
    hint.Child(Label("hud_minimap_hint_text", "< LOOK AT THE MAP", 0.5, 0.5, 0, 0, 160, 40, 16, "MiddleCenter", {0, 0, 0}));
    hud.Child(hint);

    // Overlaps the place of the two notices and covers them when shown, because it is added after
    // them.
    UiObj info = Box("hud_info", "Info Box", 0.5, 1, 0, -90, 640, 130);
    info.Active(false);
    info.Add(ImageC(kPanel, false));
    info.Add(Json{{"type", "InfoBox"}, {"infoText", Ref("hud_info_text", "Text")}});
    info.Child(Label("hud_info_text", "", 0.5, 0.5, 0, 0, 610, 120, 20));
    hud.Child(info);

    hud.Child(ParkingAid());

    UiObj count = Box("hud_countdown", "Timer Count", 0.5, 0.5, 0, 100, 160, 160);
    count.Active(false);
    count.Add(ImageC(kPanel, false));
    count.Child(Label("hud_countdown_text", "3", 0.5, 0.5, 0, 0, 160, 160, 96, "MiddleCenter", kGold));
    hud.Child(count);

    // This helper receives the canvas and adds to it directly, while the touch controls on the
    // next line come back as an object to be added.
    AddPlayGauges(hud);
    hud.Child(BusTouchControls());
    // Added after the bars, gauges and touch controls, so that it dims them all when shown.
    UiObj overlay = FullScreen("hud_overlay", "Pause Overlay");
    overlay.Active(false);
    overlay.Add(ImageC(kDim));
    hud.Child(overlay);
    hud.Child(SuccessPanel());
    hud.Child(FailedPanel());
    hud.Child(BuyGasPanel());
    hud.Child(RouteOfferPanel());
    AddPlayMenus(hud);

    // Has no picture; it only marks the middle of the screen as the point where coins begin to
    // fly.
    UiObj from = Box("hud_coin_from", "Coins From", 0.5, 0.5, 0, 0, 48, 48);
    hud.Child(from);
    // Comes last among the children, so that flying coins pass over the other plain parts of the
    // canvas. The coin inside stays inactive as the template.
    UiObj fx = FullScreen("hud_coin_fx", "Flying Coins");
    UiObj coin = Box("hud_coin", "Coin", 0.5, 0.5, 0, 0, 48, 48);
    coin.Active(false);
    coin.Add(ImageC(kGold, false));
    fx.Child(coin);
    hud.Child(fx);
    return hud;
}

}  // namespace

std::vector<Json> DrivingInterface(const City& city) { return {HudCanvas(city).Build()}; }

// The middle of the city's extent is the starting point of all three cameras: the player's at a
// height of 20, the minimap's at 300 and the route map's at 400.
std::vector<Json> DrivingSceneExtras(const City& city) {
    std::vector<Json> out;
    Vec2 c{(city.minX + city.maxX) / 2, (city.minZ + city.maxZ) / 2};
    // The player's camera follows whichever vehicle is the active player vehicle.
    out.push_back(Obj("main_camera", "Main Camera")
                      .Tag("MainCamera")
                      .Pos({c.x, 20, c.z})
                      .Add(Camera(60, 0, false, 5, 900))
                      .Add(Json{{"type", "VehicleCamera"}, {"firstPersonOffset", Json::array({kDriverEye[0], kDriverEye[1], kDriverEye[2]})}})
                      .Add(AudioListener())
                      .Build());
    // A light column over the next point of the route (or the bay), seen down the streets; on
    // the detail layer, so the map cameras leave it out.
    out.push_back(Obj("guide_beacon", "Guide Beacon")
                      .Layer(kDetailLayer)
                      .Active(false)
                      .Child(Obj("guide_beacon_column", "Column")
                                 .Layer(kDetailLayer)
                                 .Pos({0, 9, 0})
                                 .Scale({1.6, 18, 1.6})
                                 .Add(MeshFilter("cylinder"))
                                 .Add(MeshRenderer("guide_beacon")))
                      .Build());
    // Both components share one object because MinimapUI looks up its manager and its recognizer
    // under the same id.
    Obj gestures("gestures", "Gestures");
    gestures.Add(Json{{"type", "GestureManager"}});
    gestures.Add(Json{{"type", "DragRecognizer"}});
    out.push_back(gestures.Build());

    // Orthographic size is half the height of the view, so 150 shows 300 metres from top to bottom
    // and, at 4:3, 400 metres across.
    Json minimapCam = Camera(60, -2, true, 150, 600);
    minimapCam["targetTexture"] = Asset(kMinimapTexture);
    // Sets every layer bit except the detail layer's.
    minimapCam["cullingMask"] = ~(1 << kDetailLayer);
    // The city seen from above changes little: it is drawn once into a map (again when
    // something on its layers changes), and each frame only copies the part under the view.
    // Redrawing the city every frame cost half of the frame's draw calls. The map has the
    // texels per metre of the starting zoom (orthographic size 150 over the texture's 384 rows),
    // so that view copies it texel for texel; closer zooms magnify it. More would cost High's
    // memory budget: the ground makes the map 720 by 600 metres.
    minimapCam["mapResolution"] = 1.28;
    // Turning by 90 degrees about x points the camera straight down, with north at the top of the
    // picture and east on the right.
    out.push_back(Obj("minimap_camera", "Minimap Camera").Pos({c.x, 300, c.z}).Euler({90, 0, 0}).Add(minimapCam).Build());
    // Half the city's depth plus 40 fits it from south to north with 40 metres to spare at each
    // end: a depth of 400 gives a size of 240 and a view of 480. The width shown follows from the
    // picture's shape.
    Json routeCam = Camera(60, -3, true, (city.maxZ - city.minZ) / 2 + 40, 800);
    routeCam["targetTexture"] = Asset(kRouteMapTexture);
    routeCam["cullingMask"] = ~(1 << kDetailLayer);
    routeCam["enabled"] = false;  // the offer panel's CameraViewer switches it on
    out.push_back(Obj("route_map_camera", "Route Map Camera").Pos({c.x, 400, c.z}).Euler({90, 0, 0}).Add(routeCam).Build());
    // The autopilot's street map: every lane and what it leads into.
    Json lanes = Json::array();
    // Lanes are written in the network's order with none left out, and next is copied unchanged.
    // Filtering or sorting them here could break the links between lanes.
    for (const Lane& l : city.net.lanes()) {
        Json pts = Json::array();
        // Drops vertices that lie within 3 centimetres of the simplified line, so a straight lane
        // shrinks to its two ends. The result needs a name: points() returns a reference into it,
        // which would dangle if the loop ran over a temporary.
        const Polyline simple = l.path.Simplified(0.03);
        for (Vec2 p : simple.points()) pts.push_back(Json::array({Num(p.x), Num(p.z)}));
        lanes.push_back(Json{{"points", pts}, {"next", l.next}});
    }
    out.push_back(Obj("road_map", "Road Map").Add(Json{{"type", "RoadMap"}, {"lanes", lanes}}).Build());
    // Lists only the minimap's camera; the route map camera is left to the offer panel.
    out.push_back(Obj("minimap_controller", "Minimap Controller")
                      .Add(Json{{"type", "MinimapController"}, {"minimapCameras", Json::array({Ref("minimap_camera", "Camera")})}})
                      .Build());
    return out;
}

}  // namespace citygen
