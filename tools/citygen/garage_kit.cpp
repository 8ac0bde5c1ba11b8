/*
 * Builds the data for fitting out buses: part models and upgrade tables for the vehicles,
 * synthesised horn sounds, the workshop's panels and the settings panel. Pieces are joined by id
 * strings rather than pointers: buttons bind to components on the object "workshop" or on a
 * settings holder, and those components refer back to texts, locks and panels. A part's variant
 * number is also its index in the prices, names, locks, models and sounds, so these lists must
 * keep the same order and length. Panels start inactive and are switched by bindings.
 */
#include "citygen/garage_kit.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "citygen/hud.h"
#include "citygen/sounds.h"
#include "citygen/ui_kit.h"

namespace citygen {

namespace {

// The fourth number is the opacity. The settings box takes the same colour but replaces the
// opacity with 1.
const Rgba kPanel{0.08, 0.10, 0.14, 0.92};
const Rgba kGold{1, 0.80, 0.15};
const Rgba kGrey{0.35, 0.38, 0.42};
const Rgba kBlue{0.16, 0.45, 0.85};
const Rgba kLockRed{0.70, 0.10, 0.10, 0.95};

// The palette: the three paints the buses come in first, then five more.
const std::vector<Rgba>& Palette() {
    // The order is a contract: swatch i passes i to SetColor, and PaletteJson hands the same list
    // to the picker and to the vehicles' loader. Moving an entry would change the meaning of a
    // stored or passed index.
    static const std::vector<Rgba> colours{{0.85, 0.15, 0.12}, {0.10, 0.45, 0.80}, {0.15, 0.60, 0.30}, {0.95, 0.75, 0.10},
                                           {0.95, 0.45, 0.10}, {0.92, 0.92, 0.90}, {0.20, 0.20, 0.22}, {0.50, 0.20, 0.65}};
    return colours;
}

// Part prices by variant; variant 0 of every category is owned from the first run.
const std::vector<int> kExhaustPrices{0, 300, 600};
// One price per variant, three in each list, matching the three buttons, locks and models of a
// category.
const std::vector<int> kGuardPrices{0, 250, 500};
const std::vector<int> kHornPrices{0, 150, 300};
// CustomizePanel reads entries 0 to 2 of the name arrays through a bare pointer, so each needs at
// least three.
const char* const kExhaustNames[] = {"STACK", "TWIN", "SIDE PIPE"};
const char* const kGuardNames[] = {"BAR", "BULL BAR", "CAGE"};
const char* const kHornNames[] = {"CITY", "AIR", "TRIPLE"};
// For scale: the dearest part of each category together costs 600 + 500 + 300 = 1400, while one
// upgrade line bought to the end costs several thousand.
constexpr int kStartingCredit = 1500;

// Gives the piece a mesh and a renderer but no collider, so parts do not add to the vehicle's
// solid shape.
Json Part(const std::string& id, const std::string& name, V3 pos, V3 scale, const std::string& mesh, const std::string& material,
          V3 euler = {}) {
    return Obj(id, name).Pos(pos).Euler(euler).Scale(scale).Add(MeshFilter(mesh)).Add(MeshRenderer(material)).Build();
}

// A cylinder of length `len` standing along Y (the mesh is 2 long and 1 across).
Json Pipe(const std::string& id, V3 pos, double radius, double len, V3 euler = {}) {
    // Radius 0.09 and length 1.6 become a scale of 0.18, 0.8, 0.18. Turning by 90 about x lays the
    // pipe along the vehicle, and by 90 about z lays it across.
    return Part(id, "Pipe", pos, {2 * radius, len / 2, 2 * radius}, "cylinder", "chrome", euler);
}

// Refers to prefix0, prefix1 and so on; objects with exactly these ids must exist in the same
// vehicle.
Json Variants(const std::string& prefix, int count) {
    Json list = Json::array();
    for (int i = 0; i < count; ++i) list.push_back(Ref(prefix + std::to_string(i)));
    return list;
}

// ---- sounds ----------------------------------------------------------------------------------------

// A horn: a few tones of sawtooth-like partials under a short attack and release.
std::string HornWav(const std::vector<double>& tones, double seconds, double brightness) {
    const int rate = 22050;
    // The fraction of a sample is cut off. A horn of 0.9 s has 19845 samples.
    const size_t n = static_cast<size_t>(seconds * rate);
    std::vector<double> s(n, 0.0);
    const double pi = 3.14159265358979323846;
    for (size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / rate;
        double v = 0;
        // Adds six harmonics per tone, the k-th weighted by brightness to the power k - 1, divided
        // by k. At 0.55 the second has a weight of 0.275 and the sixth under 0.01, so a higher
        // brightness sounds harsher. The highest partial used, 6 x 466 = 2796 Hz, is well below
        // half the sample rate, so nothing folds back as a false tone.
        for (double f : tones)
            for (int k = 1; k <= 6; ++k) v += std::sin(2 * pi * f * k * t) * std::pow(brightness, k - 1) / k;
        // The level climbs over the first 0.03 s, holds at 1 and falls over the last 0.08 s; at
        // 0.015 s it is one half. Starting at zero and fading out avoids a click at either end.
        // The horn must last longer than 0.11 s to reach full level.
        const double env = std::min({1.0, t / 0.03, (seconds - t) / 0.08});
        s[i] = v * std::max(env, 0.0);
    }
    // The loudest sample is needed for scaling, since the sum of partials can go far beyond 1. The
    // tiny starting value prevents a division by zero if every sample is silent.
    double peak = 1e-9;
    for (double v : s) peak = std::max(peak, std::abs(v));
    std::string out;
    // Numbers are written byte by byte, lowest first, as the WAV format requires, so the result
    // does not depend on the byte order of the machine running the tool.
    auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
    };
    auto u16 = [&](std::uint16_t v) {
        out.push_back(static_cast<char>(v & 0xff));
        out.push_back(static_cast<char>(v >> 8));
    };
    // Two bytes per sample, one channel: 19845 samples take 39690 bytes.
    const auto bytes = static_cast<std::uint32_t>(n * 2);
    out += "RIFF";
    // The RIFF size leaves out its own eight leading bytes: 4 for "WAVE", 24 for the format chunk
    // and 8 for the data chunk's header make 36, plus the samples.
    u32(36 + bytes);
    out += "WAVEfmt ";
    // The format chunk is 16 bytes long, and its fields must keep this order: format 1 for plain
    // PCM, one channel, sample rate, bytes per second, bytes per sample frame, bits per sample.
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    out += "data";
    u32(bytes);
    // Scaled so that the peak reaches 80 % of the 16-bit range, about 26214, which leaves headroom
    // and cannot overflow. The step through the signed type keeps negative samples in two's
    // complement before their bytes are written.
    for (double v : s) u16(static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(v / peak * 0.8 * 32767))));
    return out;
}

// ---- interface pieces ------------------------------------------------------------------------------

UiObj Text(const std::string& id, const std::string& text, double ax, double ay, double x, double y, double w, double h, int size,
           const std::string& align = "MiddleCenter", Rgba colour = {1, 1, 1}) {
    return LabelObj(id, text, ax, ay, x, y, w, h, size, align, colour);
}

// A row: its caption on the left of a 560-wide line, the control on the right.
// One captioned row of the settings panel, 500 wide, its control on the right; the panel sets
// its rows in two columns, x the column's centre.
UiObj Row(const std::string& id, const std::string& caption, double x, double y) {
    // The row takes the id with "_row" added and leaves the bare id free for the control inside,
    // which other components refer to. The caption fills the left 250 units, so a control may be
    // up to 250 wide.
    UiObj row = Box(id + "_row", caption, 0.5, 1, x, y, 500, 40);
    row.Child(Text(id + "_caption", caption, 0, 0.5, 0, 0, 250, 40, 22, "MiddleLeft"));
    return row;
}

// The box itself carries the bare id and the Toggle, so a reference to that id finds the control.
// The check mark is a child image handed to the Toggle as its graphic. The off state is just how
// it is built.
UiObj ToggleRow(const std::string& id, const std::string& caption, double x, double y, const Json& binding) {
    UiObj row = Row(id, caption, x, y);
    UiObj box = Box(id, caption + " Toggle", 1, 0.5, 0, 0, 40, 40);
    box.Add(ImageC(kGrey));
    UiObj check = Box(id + "_check", "Check", 0.5, 0.5, 0, 0, 26, 26);
    check.Add(ImageC(kGold, false));
    box.Child(check);
    box.Add(Json{{"type", "Toggle"}, {"isOn", false}, {"graphic", Ref(id + "_check", "Image")}, {"onValueChanged", Json::array({binding})}});
    row.Child(box);
    return row;
}

// The list of options must not be empty, because its first entry is used as the caption shown at
// the start.
UiObj DropdownRow(const std::string& id, const std::string& caption, double x, double y, const std::vector<std::string>& options,
                  const Json& binding) {
    UiObj row = Row(id, caption, x, y);
    UiObj box = Box(id, caption + " Drop-down", 1, 0.5, 0, 0, 230, 40);
    box.Add(ImageC(kBlue));
    box.Child(Text(id + "_text", options.front(), 0.5, 0.5, 0, 0, 220, 40, 20));
    box.Add(Json{{"type", "Dropdown"}, {"options", options}, {"captionText", Ref(id + "_text", "Text")}, {"onValueChanged", Json::array({binding})}});
    row.Child(box);
    return row;
}

// The fill image stretches over the whole slider and is handed to the component as its fill
// rectangle. With no bindings the slider reports nothing and serves as a plain bar, as the
// experience display does.
UiObj SliderObj(const std::string& id, double ax, double ay, double x, double y, double w, double minV, double maxV, double value,
                const std::vector<Json>& onChange) {
    UiObj slider = Box(id, "Slider", ax, ay, x, y, w, 24);
    slider.Add(ImageC(kGrey));
    UiObj fill = FullScreen(id + "_fill", "Fill");
    fill.Add(ImageC(kGold, false));
    slider.Child(fill);
    Json s{{"type", "Slider"}, {"fillRect", Ref(id + "_fill", "RectTransform")}, {"minValue", Num(minV)}, {"maxValue", Num(maxV)},
           {"value", Num(value)}};
    if (!onChange.empty()) s["onValueChanged"] = onChange;
    slider.Add(s);
    return slider;
}

// A part button: its name, its price below, and a lock strip over its top while not owned.
UiObj PartButton(const std::string& id, const std::string& name, double x, double y, const Json& onClick) {
    // The ids with "_price" and "_lock" are the ones PriceTexts and Locks collect for the shop
    // component. The price is built empty and the lock strip visible, so the button looks locked
    // until something updates it.
    UiObj b = ButtonObj(id, name, 0, 1, x, y, 130, 60, {onClick}, kBlue);
    b.Child(Text(id + "_price", "", 0.5, 0, 0, 2, 130, 22, 16, "MiddleCenter", kGold));
    UiObj lock = Box(id + "_lock", "Lock", 0.5, 1, 0, 0, 130, 18);
    lock.Add(ImageC(kLockRed, false));
    lock.Child(Text(id + "_lock_text", "LOCKED", 0.5, 0.5, 0, 0, 130, 18, 13));
    b.Child(lock);
    return b;
}

// Show and Hide both go through the PanelSwitch on the object "workshop" and pass the panel as
// argument, so they work in scenes that contain the workshop canvas.
Json Show(const std::string& id) { return Binding("workshop", "PanelSwitch", "Show", Ref(id)); }
Json Hide(const std::string& id) { return Binding("workshop", "PanelSwitch", "Hide", Ref(id)); }

// The common frame of the customise and upgrade panels. It starts inactive, and its text with
// "_credit" added to the id is what the MoneyStore components in WorkshopCanvas refer to, so a new
// side panel needs its own MoneyStore there.
UiObj SidePanel(const std::string& id, const std::string& title) {
    // On the left: the showroom's bus stands right of the middle with its tail, where the
    // exhausts go, towards the right.
    UiObj p = Box(id, title, 0, 0.5, 16, -40, 460, 520);
    p.Active(false).Add(ImageC(kPanel));
    p.Child(Text(id + "_title", title, 0.5, 1, 0, -8, 440, 44, 32, "MiddleCenter", kGold));
    p.Child(Text(id + "_credit_caption", "WORKSHOP CREDIT", 0, 1, 16, -52, 220, 30, 18, "MiddleLeft"));
    p.Child(Text(id + "_credit", "", 1, 1, -16, -52, 200, 30, 20, "MiddleRight", kGold));
    return p;
}

// The way back from a side panel to the showroom's main menu.
std::vector<Json> BackToShowroom(const std::string& panel) {
    // Hides the panel, brings back the three groups of the main menu, then closes the buy window
    // and the credit notice. Without the last two steps either could stay open over the menu after
    // leaving the panel.
    return {Hide(panel), Show("garage_main"), Show("garage_select_buttons"), Show("workshop_buttons"),
            Binding("workshop", "ShopWindow", "ShowWindow", false),
            Binding("workshop", "ShopWindow", "HideOffer")};
}

// Lays out one row of three part buttons per category and a row of colour swatches beneath. The
// struct ties each category's id to the component and method that receive the variant number when
// a button is pressed.
UiObj CustomizePanel() {
    UiObj p = SidePanel("workshop_customize", "CUSTOMIZE");
    struct Category {
        const char* id;
        const char* caption;
        const char* const* names;
        const char* panel;
        const char* select;
    } categories[] = {{"exhaust", "EXHAUST", kExhaustNames, "T_ExhaustSelection", "SelectExhaust"},
                      {"guard", "GUARD", kGuardNames, "T_GuardSelection", "SelectGuard"},
                      {"horn", "HORN", kHornNames, "T_HornSelection", "SelectHorn"}};
    // Offsets run down from the panel's top. The captions sit at -88, -186 and -284, and the
    // colours at -382 with swatches at -412. The swatches end at -458 and the back button's top is
    // at -460 in a panel 520 high, so another row would need a taller panel.
    double y = -88;
    for (const Category& c : categories) {
        p.Child(Text(std::string("workshop_") + c.id + "_caption", c.caption, 0, 1, 16, y, 200, 26, 18, "MiddleLeft"));
        for (int i = 0; i < 3; ++i)
            p.Child(PartButton("workshop_" + std::string(c.id) + std::to_string(i), c.names[i], 16 + i * 146, y - 28,
                               Binding("workshop", c.panel, c.select, i)));
        y -= 98;
    }
    p.Child(Text("workshop_colour_caption", "COLOUR", 0, 1, 16, y, 200, 26, 18, "MiddleLeft"));
    // Swatches are 54 apart: the eighth starts at 394 and ends at 440, inside the panel's 460. A
    // ninth colour would run past the edge.
    for (size_t i = 0; i < Palette().size(); ++i) {
        UiObj swatch = ButtonObj("workshop_colour" + std::to_string(i), "", 0, 1, 16 + i * 54.0, y - 30, 46, 46,
                                 {Binding("workshop", "ColorPicker", "SetColor", static_cast<int>(i))}, Palette()[i]);
        p.Child(swatch);
    }
    p.Child(ButtonObj("workshop_customize_back", "BACK", 0.5, 0, 0, 12, 200, 48, BackToShowroom("workshop_customize"), kGrey, true));
    return p;
}

// One line per upgrade, each with a level, a price and a buy button. The ids start with
// "workshop_upgrade_", without the plural s of the panel's own id, and UpgradeMenu in
// WorkshopCanvas refers to them by that spelling.
UiObj UpgradePanel() {
    UiObj p = SidePanel("workshop_upgrades", "UPGRADES");
    struct Line {
        const char* id;
        const char* caption;
        const char* method;
    } lines[] = {{"engine", "ENGINE", "UpgradeEngine"}, {"speed", "TOP SPEED", "UpgradeSpeed"}, {"brake", "BRAKES", "UpgradeBrake"}};
    // The three lines stand at -100, -170 and -240; the note then follows at -320.
    double y = -100;
    for (const Line& l : lines) {
        const std::string id = std::string("workshop_upgrade_") + l.id;
        p.Child(Text(id + "_caption", l.caption, 0, 1, 16, y, 160, 40, 22, "MiddleLeft"));
        p.Child(Text(id + "_level", "0 / 10", 0, 1, 170, y, 90, 40, 22, "MiddleCenter"));
        p.Child(Text(id + "_price", "", 0, 1, 256, y, 90, 40, 20, "MiddleCenter", kGold));
        p.Child(ButtonObj(id + "_buy", "+", 1, 1, -16, y, 80, 40, {Binding("workshop", "UpgradeMenu", l.method)}, kGreen));
        y -= 70;
    }
    p.Child(Text("workshop_upgrades_note", "EACH LEVEL ADDS POWER, SPEED OR BRAKING ON THE ROAD", 0.5, 1, 0, y - 10, 440, 30, 15));
    p.Child(ButtonObj("workshop_upgrades_back", "BACK", 0.5, 0, 0, 12, 200, 48, BackToShowroom("workshop_upgrades"), kGrey, true));
    return p;
}

// The first column of the table forms the id of each value text, which the Statistics component in
// WorkshopCanvas refers to; the second is what the player reads. Renaming a key means changing
// both places.
UiObj StatisticsPanel() {
    UiObj p = Box("workshop_stats", "Statistics", 0, 0.5, 16, -20, 420, 420);
    p.Active(false).Add(ImageC(kPanel));
    p.Child(Text("workshop_stats_title", "STATISTICS", 0.5, 1, 0, -8, 400, 44, 32, "MiddleCenter", kGold));
    const char* rows[][2] = {{"passed", "LEVELS FINISHED"}, {"failed", "LEVELS FAILED"}, {"levels", "LEVELS PASSED"},
                             {"collisions", "COLLISIONS"},  {"scores", "WORKSHOP CREDIT"}};
    // Five rows 44 apart end at -240, so experience stands at -284 and its bar at -328, just above
    // the close button.
    double y = -64;
    for (auto& r : rows) {
        p.Child(Text(std::string("workshop_stats_") + r[0] + "_caption", r[1], 0, 1, 20, y, 250, 36, 20, "MiddleLeft"));
        p.Child(Text(std::string("workshop_stats_") + r[0], "0", 1, 1, -20, y, 140, 36, 22, "MiddleRight", kGold));
        y -= 44;
    }
    p.Child(Text("workshop_stats_xp_caption", "EXPERIENCE", 0, 1, 20, y, 200, 36, 20, "MiddleLeft"));
    p.Child(Text("workshop_stats_xp", "0", 1, 1, -20, y, 140, 36, 22, "MiddleRight", kGold));
    // The bar covers 0 to 1000 and has no bindings, so it displays a value without sending one.
    p.Child(SliderObj("workshop_stats_xp_bar", 0.5, 1, 0, y - 44, 380, 0, 1000, 0, {}));
    p.Child(ButtonObj("workshop_stats_close", "CLOSE", 0.5, 0, 0, 12, 200, 48, BackToShowroom("workshop_stats"), kGrey, true));
    return p;
}

// Element i belongs to variant i, the same index as in the price list and in Locks. The ids must
// match those PartButton builds.
Json PriceTexts(const std::string& category) {
    Json list = Json::array();
    for (int i = 0; i < 3; ++i) list.push_back(Ref("workshop_" + category + std::to_string(i) + "_price", "Text"));
    return list;
}

// Unlike the price texts, these refer to the whole lock object and not to a component on it.
Json Locks(const std::string& category) {
    Json list = Json::array();
    for (int i = 0; i < 3; ++i) list.push_back(Ref("workshop_" + category + std::to_string(i) + "_lock"));
    return list;
}

// Ten prices, one for each step between the eleven levels 0 to 10. Rising(150, 150) gives 150, 300
// and so on up to 1500.
Json Rising(int first, int step) {
    Json list = Json::array();
    for (int level = 0; level < 10; ++level) list.push_back(first + step * level);
    return list;
}

}  // namespace

const std::vector<std::string>& HornSounds() {
    // Indexed by horn variant. The sound files and the vehicles' KitHorn both take their paths
    // from here, so the order must match the names and models of the horns.
    static const std::vector<std::string> paths{"prefabs/sounds/horn_city.wav", "prefabs/sounds/horn_air.wav", "prefabs/sounds/horn_triple.wav"};
    return paths;
}

Json PaletteJson() {
    Json list = Json::array();
    for (const Rgba& c : Palette()) list.push_back(Colour(c));
    return list;
}

// Adds one generated file per path in HornSounds, so that the assets AddDrivingKit refers to
// exist. The air horn is lower, longer and brighter than the city horn, and the triple horn sounds
// three tones at once.
void AddWorkshopSounds(std::vector<ContentFile>& out) {
    out.push_back({HornSounds()[0], HornWav({370, 466}, 0.7, 0.55)});
    out.push_back({HornSounds()[1], HornWav({185, 233}, 0.9, 0.75)});
    out.push_back({HornSounds()[2], HornWav({311, 392, 466}, 0.6, 0.6)});
}

// Builds every variant of every category at once, sized to the vehicle, and leaves them all
// active; choosing among them is the business of the three components added at the end.
Obj VehicleParts(const VehicleShape& v, int number) {
    // Positions are relative to the vehicle's origin, with z forward and x to the right. For a
    // length of 12 and an origin 3 behind the nose, the nose is at 3 and the tail at -9. Parts
    // placed from these values follow any vehicle size.
    const double nose = kOriginBehindNose, tail = nose - v.length, w = v.width, h = v.height;
    Obj parts("parts", "Parts");
    // Exhausts: one stack at the back right, two stacks at both back corners, a side pipe low on the left.
    parts.Child(Obj("exhaust0", "Exhaust Stack").Child(Pipe("exhaust0_pipe", {w / 2 - 0.25, h + 0.1, tail + 0.35}, 0.09, 1.6)));
    // Both twin pipes run from 0.7 below the height h to 1.2 above it. The single stack starts at
    // the same level but ends at 0.9.
    parts.Child(Obj("exhaust1", "Exhaust Twin")
                    .Child(Pipe("exhaust1_l", {-(w / 2 - 0.25), h + 0.25, tail + 0.35}, 0.11, 1.9))
                    .Child(Pipe("exhaust1_r", {w / 2 - 0.25, h + 0.25, tail + 0.35}, 0.11, 1.9)));
    // The pipe lies from 0.8 to 4.2 in front of the tail, and the tip from 0.65 to 0.85, so the
    // two overlap slightly and no gap shows between them.
    parts.Child(Obj("exhaust2", "Exhaust Side Pipe")
                    .Child(Pipe("exhaust2_pipe", {-(w / 2 + 0.05), 0.55, tail + 2.5}, 0.13, 3.4, {90, 0, 0}))
                    .Child(Part("exhaust2_tip", "Tip", {-(w / 2 + 0.05), 0.55, tail + 0.75}, {0.36, 0.36, 0.2}, "cube", "tyre")));
    // Guards across the nose: a single bar, a bull bar of posts and rails, a cage of many bars.
    parts.Child(Obj("guard0", "Guard Bar").Child(Pipe("guard0_bar", {0, 0.8, nose + 0.2}, 0.06, w - 0.3, {0, 0, 90})));
    Obj bull("guard1", "Guard Bull Bar");
    // The sign of x picks the ending of the id, so the two posts stay distinct.
    for (double x : {-0.55, 0.55}) bull.Child(Pipe("guard1_post" + std::string(x < 0 ? "l" : "r"), {x, 0.9, nose + 0.25}, 0.07, 1.0));
    bull.Child(Pipe("guard1_top", {0, 1.38, nose + 0.25}, 0.07, 1.5, {0, 0, 90}));
    bull.Child(Pipe("guard1_mid", {0, 0.85, nose + 0.25}, 0.07, w - 0.2, {0, 0, 90}));
    parts.Child(bull);
    Obj cage("guard2", "Guard Cage");
    for (int i = 0; i < 7; ++i) {
        // Spreads seven bars evenly, the outer ones 0.25 inside the vehicle's sides. For a width
        // of 2.5 they run from -1 to 1 in steps of a third.
        const double x = -(w / 2 - 0.25) + i * (w - 0.5) / 6;
        cage.Child(Pipe("guard2_bar" + std::to_string(i), {x, 0.95, nose + 0.22}, 0.04, 1.1));
    }
    // The id uses the height in whole tenths, giving guard2_rail4 and guard2_rail15. Another rail
    // at 0.45 would get the first one's id again.
    for (double y : {0.42, 1.5}) cage.Child(Pipe("guard2_rail" + std::to_string(static_cast<int>(y * 10)), {0, y, nose + 0.22}, 0.05, w - 0.2, {0, 0, 90}));
    parts.Child(cage);
    // Horns on the roof's front: one trumpet, two of different lengths, three in a row.
    const double roof = h + 0.12, front = nose - 0.9;
    parts.Child(Obj("horn0", "Horn City").Child(Pipe("horn0_t", {-0.5, roof, front}, 0.08, 0.6, {90, 0, 0})));
    // Trumpets of different length are shifted so that their front ends line up: 0.9 long at front
    // and 0.6 long at front + 0.15 both end at front + 0.45. The triple horn below follows the
    // same rule.
    parts.Child(Obj("horn1", "Horn Air")
                    .Child(Pipe("horn1_a", {-0.45, roof, front}, 0.1, 0.9, {90, 0, 0}))
                    .Child(Pipe("horn1_b", {0.45, roof, front + 0.15}, 0.1, 0.6, {90, 0, 0})));
    parts.Child(Obj("horn2", "Horn Triple")
                    .Child(Pipe("horn2_a", {-0.4, roof, front}, 0.08, 0.9, {90, 0, 0}))
                    .Child(Pipe("horn2_b", {0, roof, front + 0.1}, 0.08, 0.7, {90, 0, 0}))
                    .Child(Pipe("horn2_c", {0.4, roof, front + 0.2}, 0.08, 0.5, {90, 0, 0})));
    // The number ties the three components to one vehicle, and each receives its variants in
    // order, so list position equals variant number.
    parts.Add(Json{{"type", "T_Exhaust"}, {"carID", number}, {"Exhausts", Variants("exhaust", 3)}});
    parts.Add(Json{{"type", "T_Guard"}, {"carID", number}, {"Guards", Variants("guard", 3)}});
    parts.Add(Json{{"type", "T_Horn"}, {"carID", number}, {"Horns", Variants("horn", 3)}});
    return parts;
}

// Adds the horn, paint and upgrade components to a vehicle's root. The root must contain renderers
// with the ids "paint" and "skirt", as the colour loader refers to both.
void AddDrivingKit(Obj& root, const VehicleShape& v, double scale, double baseTorque, double baseBrake) {
    Json horns = Json::array();
    for (const std::string& s : HornSounds()) horns.push_back(Asset(s));
    root.Add(Json{{"type", "KitHorn"}, {"horns", horns}, {"carID", -1}});
    root.Add(Json{{"type", "ColorLoader"}, {"palette", PaletteJson()}, {"bodies", Json::array({Ref("paint", "MeshRenderer"), Ref("skirt", "MeshRenderer")})}});
    // Each level adds 6 % torque, 2 km/h of top speed and 8 % brake torque: level 10 pulls a
    // loaded bus up a slope clearly faster and stops it in a good deal less road.
    Json torque = Json::array(), speed = Json::array(), brake = Json::array();
    // Eleven entries, from level 0 as delivered to level 10, one more than the list of prices. If
    // base times scale is 1000, torque ends at 1600 and brake torque at 1800, while top speed
    // gains 20. The scale applies to the two torques but not to the speed.
    for (int level = 0; level <= 10; ++level) {
        torque.push_back(Num(std::round(baseTorque * scale * (1 + 0.06 * level))));
        speed.push_back(Num(v.maxSpeed + 2 * level));
        brake.push_back(Num(std::round(baseBrake * scale * (1 + 0.08 * level))));
    }
    root.Add(Json{{"type", "UpgradeLoader"}, {"enginePower", torque}, {"maxSpeed", speed}, {"brakeUpgrade", brake}});
}

// Builds the settings panel for any scene. The prefix goes into every id, so that it names the
// canvas's own objects; the workshop's button opens "garage_settings", which is the holder made
// with the prefix "garage_".
Json SettingsCanvas(const std::string& prefix, int sortingOrder) {
    const std::string holder = prefix + "settings";
    // All controls call the one Settings component on the holder object, each through a different
    // method.
    auto bind = [&](const char* method) { return Binding(holder, "Settings", method); };
    UiObj canvas = CanvasRoot(prefix + "settings_canvas", "Settings Canvas", sortingOrder);
    // The holder stays active and only the panel inside it starts hidden, so the component can
    // still receive Open and show the panel.
    UiObj h = FullScreen(holder, "Settings");
    UiObj panel = FullScreen(prefix + "settings_panel", "Settings Panel");
    panel.Active(false).Add(ImageC({0, 0, 0, 0.45}));
    // Two columns, so that the panel fits a wide phone's short canvas (about 650 units high)
    // and still the width of a 4:3 tablet's (about 1100).
    UiObj box = Box(prefix + "settings_box", "Box", 0.5, 0.5, 0, 0, 1080, 430);
    // Opaque: the pause menu stands right behind it in the driving scene.
    box.Add(ImageC({kPanel.r, kPanel.g, kPanel.b, 1}));
    box.Child(Text(prefix + "settings_title", "SETTINGS", 0.5, 1, 0, -10, 600, 50, 36, "MiddleCenter", kGold));
    const std::string p = prefix + "settings_";
    // The columns are 500 wide and centred 265 to either side, covering -515 to -15 and 15 to 515
    // in a box 1080 wide.
    const double left = -265, right = 265, top = -70, step = 46;
    // Each row first moves y down by a step and then uses it, so the order of the calls is the
    // order on screen. The six rows on the left stand from -70 to -300 and end at -340, above the
    // close button, whose top is at -362.
    double y = top;
    box.Child(ToggleRow(p + "ambient", "AMBIENT SOUND", left, y, bind("Set_AmbientSound")));
    box.Child(ToggleRow(p + "shafts", "LIGHT SHAFTS", left, y -= step, bind("Set_Shaft")));
    box.Child(ToggleRow(p + "bloom", "BLOOM", left, y -= step, bind("Set_AmplifyColor")));
    box.Child(DropdownRow(p + "quality", "QUALITY", left, y -= step, {"LOW", "MEDIUM", "HIGH"}, bind("SetQualityLevel")));
    // Three buttons 74 wide at intervals of 78 take up 230 units together, the same as the
    // drop-downs in the other rows.
    UiObj quick = Row(p + "quick", "QUICK QUALITY", left, y -= step);
    quick.Child(ButtonObj(p + "low", "LOW", 1, 0.5, -156, 0, 74, 40, {bind("dusuk")}, kGrey));
    quick.Child(ButtonObj(p + "medium", "MED", 1, 0.5, -78, 0, 74, 40, {bind("orta")}, kGrey));
    quick.Child(ButtonObj(p + "high", "HIGH", 1, 0.5, 0, 0, 74, 40, {bind("yuksek")}, kGrey));
    box.Child(quick);
    box.Child(DropdownRow(p + "render_scale", "RENDER SCALE", left, y -= step, {"100%", "85%", "70%", "50%", "AUTO"}, bind("SetRenderScale")));
    // The right column starts again at the top, so its rows line up with those on the left.
    y = top;
    // In the browser the page sizes the canvas: no window size to choose there.
    UiObj resolution = DropdownRow(p + "resolution", "WINDOW SIZE", right, y, {"1280 x 720", "1600 x 900", "1920 x 1080", "1024 x 576"},
                                   bind("SetResolution"));
    box.Child(resolution.Add(Json{{"type", "HiddenWithoutWindowSize"}}));
    // The row and the slider can share this id because Row adds its own ending; the component
    // below refers to the slider.
    UiObj volume = Row(p + "volume", "SOUND VOLUME", right, y -= step);
    volume.Child(SliderObj(p + "volume", 1, 0.5, 0, 0, 230, 0, 1, 1, {bind("SetVolume")}));
    box.Child(volume);
    box.Child(ToggleRow(p + "fullscreen", "FULL SCREEN", right, y -= step, bind("SetFullscreen")));
    box.Child(DropdownRow(p + "steering", "STEERING", right, y -= step, {"WHEEL", "ARROWS", "TILT"}, bind("SetControlType")));
    box.Child(ToggleRow(p + "touch", "TOUCH CONTROLS", right, y -= step, bind("SetTouchControls")));
    box.Child(Text(p + "note", "WINDOW SIZE APPLIES WHEN THE NEXT SCENE STARTS", 0.5, 1, right, y - step, 500, 40, 15)
                  .Add(Json{{"type", "HiddenWithoutWindowSize"}}));
    // In the driving scene Esc is the pause menu's, which closes this panel itself.
    box.Child(ButtonObj(p + "close", "CLOSE", 0.5, 0, 0, 16, 220, 52, {bind("Close")}, kGrey, prefix != "drive_"));
    panel.Child(box);
    // The component gets its controls by the bare ids that the row builders put on them. The quick
    // quality buttons are missing from the list because they just call methods and hold no value.
    h.Add(Json{{"type", "Settings"},
               {"AmbientSound", Ref(p + "ambient", "Toggle")},
               {"Shaft", Ref(p + "shafts", "Toggle")},
               {"amplifyColor", Ref(p + "bloom", "Toggle")},
               {"resolutionDrop", Ref(p + "resolution", "Dropdown")},
               {"qualityDrop", Ref(p + "quality", "Dropdown")},
               {"volumeSlider", Ref(p + "volume", "Slider")},
               {"fullscreenToggle", Ref(p + "fullscreen", "Toggle")},
               {"controlDrop", Ref(p + "steering", "Dropdown")},
               {"renderScaleDrop", Ref(p + "render_scale", "Dropdown")},
               {"touchToggle", Ref(p + "touch", "Toggle")},
               {"panel", Ref(prefix + "settings_panel")}});
    h.Child(panel);
    canvas.Child(h);
    return canvas.Build();
}

// The id is fixed, so a scene can hold one such object. The two arguments must be ids of a camera
// and an audio source in that same scene.
Json SettingsLoaderObject(const std::string& cameraId, const std::string& ambientSourceId) {
    return Obj("settings_loader", "Settings Loader")
        .Add(Json{{"type", "SettingsLoader"}, {"AmbiantSound", Ref(ambientSourceId, "AudioSource")}, {"mainCamera", Ref(cameraId, "Camera")}})
        .Build();
}

// Puts all the workshop's components on the one root object "workshop" and hangs the panels below
// it. Bindings name the object and the component type, so moving a component to another object
// would cut off the buttons that call it.
Json WorkshopCanvas() {
    UiObj ui = CanvasRoot("workshop", "Workshop UI", 2);
    ui.Add(Json{{"type", "FirstRunSetup"}, {"startingMoney", kStartingCredit}, {"vehicleCount", 10}});
    // Silent at the start; the shop and the upgrade menu both play their purchase and error sounds
    // through it.
    ui.Add(Json{{"type", "AudioSource"}, {"playOnAwake", false}});
    // Two of the same component, one for the credit text of each side panel.
    ui.Add(Json{{"type", "MoneyStore"}, {"moneyText", Ref("workshop_customize_credit", "Text")}});
    ui.Add(Json{{"type", "MoneyStore"}, {"moneyText", Ref("workshop_upgrades_credit", "Text")}});
    // The price, lock and price text lists of a category run in parallel by variant number. Adding
    // a variant means extending all of them, as well as the models and the names.
    ui.Add(Json{{"type", "ShopWindow"},
                {"exhaustPrices", kExhaustPrices},
                {"guardPrices", kGuardPrices},
                {"hornPrices", kHornPrices},
                {"exhaustLocks", Locks("exhaust")},
                {"guardLocks", Locks("guard")},
                {"hornLocks", Locks("horn")},
                {"exhaustPriceTexts", PriceTexts("exhaust")},
                {"guardPriceTexts", PriceTexts("guard")},
                {"hornPriceTexts", PriceTexts("horn")},
                {"window", Ref("workshop_buy_window")},
                {"itemPriceText", Ref("workshop_buy_price", "Text")},
                {"offerPanel", Ref("workshop_offer")},
                {"soundSource", Ref("workshop", "AudioSource")},
                {"purchaseSounds", Json::array({Asset(kCoinSound)})},
                {"errorSound", Asset(kHitSound)}});
    // Buying all ten steps costs 8250 for the engine, 6600 for speed and 5500 for the brakes. The
    // notice for missing credit is the same panel the shop uses.
    ui.Add(Json{{"type", "UpgradeMenu"},
                {"enginePrices", Rising(150, 150)},
                {"speedPrices", Rising(120, 120)},
                {"brakePrices", Rising(100, 100)},
                {"engineLevelText", Ref("workshop_upgrade_engine_level", "Text")},
                {"speedLevelText", Ref("workshop_upgrade_speed_level", "Text")},
                {"brakeLevelText", Ref("workshop_upgrade_brake_level", "Text")},
                {"enginePriceText", Ref("workshop_upgrade_engine_price", "Text")},
                {"speedPriceText", Ref("workshop_upgrade_speed_price", "Text")},
                {"brakePriceText", Ref("workshop_upgrade_brake_price", "Text")},
                {"offerPanel", Ref("workshop_offer")},
                {"soundSource", Ref("workshop", "AudioSource")},
                {"purchaseSound", Asset(kCoinSound)},
                {"errorSound", Asset(kHitSound)}});
    Json bodies = Json::array();
    // Starts at 2 because the materials 0 and 1 are handed over in their own fields below. With
    // two vehicle shapes or fewer the list stays empty.
    for (int n = 2; n < static_cast<int>(VehicleShapes().size()); ++n) bodies.push_back(Material("bus_paint_" + std::to_string(n)));
    ui.Add(Json{{"type", "ColorPicker"}, {"renk", Material("bus_paint_0")}, {"mini", Material("bus_paint_1")}, {"Colors", PaletteJson()},
                {"bodies", bodies}});
    ui.Add(Json{{"type", "T_ExhaustSelection"}});
    ui.Add(Json{{"type", "T_GuardSelection"}});
    ui.Add(Json{{"type", "T_HornSelection"}});
    ui.Add(Json{{"type", "PanelSwitch"}});
    ui.Add(Json{{"type", "Statistics"},
                {"TotalPassed", Ref("workshop_stats_passed", "Text")},
                {"TotalFailed", Ref("workshop_stats_failed", "Text")},
                {"PassedLevels", Ref("workshop_stats_levels", "Text")},
                {"TotalCollisions", Ref("workshop_stats_collisions", "Text")},
                {"TotalScores", Ref("workshop_stats_scores", "Text")},
                {"levelXpTXT", Ref("workshop_stats_xp", "Text")},
                {"levelXP", Ref("workshop_stats_xp_bar", "Slider")}});

    // The buttons under LEVELS that open the panels; a side panel hides them and the showroom's
    // menu while it is open.
    UiObj buttons = FullScreen("workshop_buttons", "Workshop Buttons");
    // The bindings hide the menu and this button group, show the panel and then refresh it,
    // because the panel is built with empty prices and levels of 0.
    buttons.Child(ButtonObj("workshop_open_upgrades", "UPGRADES", 0, 1, 16, -88, 200, 50,
                            {Hide("garage_main"), Hide("workshop_buttons"), Show("workshop_upgrades"),
                             Binding("workshop", "UpgradeMenu", "Refresh")}));
    // The settings lie on a canvas of their own, so nothing here is hidden when they open.
    buttons.Child(ButtonObj("workshop_open_settings", "SETTINGS", 0, 1, 16, -146, 200, 50, {Binding("garage_settings", "Settings", "Open")}));
    // Same pattern as the upgrades button, ending with LoadState, since the statistics are built
    // with zeros in every row.
    buttons.Child(ButtonObj("workshop_open_stats", "STATISTICS", 0, 1, 16, -204, 200, 50,
                            {Hide("garage_main"), Hide("workshop_buttons"), Show("workshop_stats"),
                             Binding("workshop", "Statistics", "LoadState")}));
    ui.Child(buttons);
    ui.Child(CustomizePanel());
    ui.Child(UpgradePanel());
    ui.Child(StatisticsPanel());

    // Starts hidden in the lower right corner, away from the side panels on the left. The
    // component ShopWindow holds the reference to it and to its empty price text.
    UiObj window = Box("workshop_buy_window", "Buy Window", 1, 0, -16, 16, 400, 200);
    window.Active(false).Add(ImageC(kPanel));
    window.Child(Text("workshop_buy_title", "BUY THIS PART?", 0.5, 1, 0, -12, 380, 40, 28, "MiddleCenter", kGold));
    window.Child(Text("workshop_buy_price", "", 0.5, 1, 0, -60, 380, 40, 30));
    window.Child(ButtonObj("workshop_buy_yes", "BUY", 0.5, 0, -100, 16, 170, 56, {Binding("workshop", "ShopWindow", "Buy")}, kGreen));
    // Makes the same call as the way back from a side panel, so the window closes identically in
    // both cases.
    window.Child(ButtonObj("workshop_buy_no", "CLOSE", 0.5, 0, 100, 16, 170, 56, {Binding("workshop", "ShopWindow", "ShowWindow", false)}, kGrey, true));
    ui.Child(window);
    // Placed 10 units above the buy window, which ends at 16 + 200 = 216, so both can be visible
    // together.
    UiObj offer = Box("workshop_offer", "Offer", 1, 0, -16, 226, 400, 110);
    offer.Active(false).Add(ImageC({0.6, 0.1, 0.1, 0.95}));
    offer.Child(Text("workshop_offer_text", "NOT ENOUGH WORKSHOP CREDIT", 0.5, 1, 0, -10, 380, 40, 22));
    // Closes the notice through ShopWindow even when the upgrade menu raised it, which works
    // because both components refer to this one panel.
    offer.Child(ButtonObj("workshop_offer_ok", "OK", 0.5, 0, 0, 10, 140, 44, {Binding("workshop", "ShopWindow", "HideOffer")}, kGrey));
    ui.Child(offer);
    return ui.Build();
}

}  // namespace citygen
