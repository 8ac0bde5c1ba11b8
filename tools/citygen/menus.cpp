// The title scene "Giris" and the garage scene "Garage".
#include <string>

#include "citygen/content.h"
#include "citygen/garage_kit.h"
#include "citygen/hud.h"
#include "citygen/scene_kit.h"
#include "citygen/ui_kit.h"

namespace citygen {

namespace {

const Rgba kPanel{0.08, 0.10, 0.14, 0.88};
const Rgba kGold{1, 0.80, 0.15};
const Rgba kGrey{0.35, 0.38, 0.42};

// The caption doubles as the object's name, while the id is the handle that Ref and Binding use,
// so ids must differ within a scene but captions need not. ax and ay pick the anchor on the
// parent, from 0 to 1 each way, and x and y shift the box from there: ay 1 with y -60 means 60
// below the top edge.
UiObj Label(const std::string& id, const std::string& text, double ax, double ay, double x, double y, double w, double h, int size,
            const std::string& align = "MiddleCenter", Rgba colour = {1, 1, 1}) {
    UiObj l = Box(id, text, ax, ay, x, y, w, h);
    l.Add(TextC(text, size, align, colour));
    return l;
}

}  // namespace

// The advert controller lives in every scene: the first one survives loads and a newcomer
// removes itself, so a scene started on its own still has one.
Json AdsControllerObject() {
    // The title and the garage both push this same object under the one id, so a change to its
    // settings reaches both scenes.
    return Obj("ads", "Ads Controller")
        .Add(Json{{"type", "AdsController"},
                  {"androidAdMobAppId", "citybus-desktop"},
                  {"iosAdMobAppId", "citybus-desktop"},
                  {"androidBannerAdUnitID", "citybus-banner"},
                  {"androidInterstitialAdUnitID", "citybus-interstitial"},
                  {"androidRewardedAdUnitID", "citybus-rewarded"}})
        .Build();
}

namespace {

// Shared by the title and the garage, so a new angle or strength changes how the bus is lit in
// both.
Json Lights() {
    return Obj("sun", "Sun").Euler({45, -40, 0}).Add(Sun({1, 0.96, 0.9}, 1.1)).Build();
}

// Returns finished JSON, not an Obj, so a scene that wants more on its camera appends to the
// "components" array, as the garage does. The id main_camera is what the garage's DragCamera and
// settings loader refer to, and the scene's one audio listener sits here.
Json MainCamera(V3 pos, V3 euler) {
    return Obj("main_camera", "Main Camera").Tag("MainCamera").Pos(pos).Euler(euler).Add(Camera(55, 0)).Add(AudioListener()).Build();
}

// The garage's floor is polished: a mirror that reflects the vehicle on show. The title's is
// plain, as the title screen has no frame time to spare for a second render.
Json Floor(bool polished = false) {
    // Unity's plane mesh is 10 by 10 units, so the scale of 6 makes a floor 60 units square. The
    // collider is given in the same unscaled units: 10 wide, 1 thick and centred at -0.5, which
    // puts its top face at height 0, level with the visible plane.
    Obj floor("floor", "Floor");
    floor.Scale({6, 1, 6}).Add(MeshFilter("plane")).Add(FlatRenderer(polished ? "showroom_floor_polished" : "showroom_floor"));
    floor.Add(BoxCollider({10, 1, 10}, {0, -0.5, 0}));
    if (polished) floor.Add(Json{{"type", "MirrorReflection"}, {"m_TextureSize", 512}, {"m_ClipPlaneOffset", Num(0.02)}});
    return floor.Build();
}

}  // namespace

// Builds the scene as a flat list of objects that find each other by id. The menu canvas carries
// the StartScreen component, and each button's binding names that canvas, the component type and a
// method as plain strings, so a method renamed in StartScreen must be renamed here too; the
// compiler will not notice.
Json TitleScene() {
    Json objects = Json::array();
    objects.push_back(Obj("startup", "Startup").Add(Json{{"type", "Startup"}, {"clearPlayerPrefs", false}}).Build());
    objects.push_back(AdsControllerObject());
    objects.push_back(Lights());
    objects.push_back(MainCamera({-9, 3.2, -7}, {10, 50, 0}));
    objects.push_back(Floor());
    // Shows the first vehicle shape, so the list must hold at least one. The turn of 20 degrees
    // matches the garage's display point, and the bus stands at the same angle in both scenes.
    objects.push_back(Instance(ShowroomPrefab(VehicleShapes()[0]), "title_bus", "Bus").Euler({0, 20, 0}).Build());

    UiObj menu = CanvasRoot("menu", "Start Screen", 1);
    // The reference names menu_loading before that label is made further down. That works because
    // a reference is only an id and a component type; what matters is that both ends spell the id
    // alike.
    menu.Add(Json{{"type", "StartScreen"}, {"loadingText", Ref("menu_loading", "Text")}, {"nextLevel", "Garage"}});
    menu.Child(Label("menu_title", "CITY BUS", 0.5, 1, 0, -60, 800, 120, 84, "MiddleCenter", kGold));
    menu.Child(ButtonObj("menu_play", "PLAY", 0.5, 0.5, 0, 40, 320, 80, {Binding("menu", "StartScreen", "NextLevel")}, kGreen));
    // This button and the next are 300 wide with their centres 340 apart, which leaves a gap of 40
    // between them.
    menu.Child(ButtonObj("menu_rate", "RATE US", 0.5, 0.5, -170, -60, 300, 60, {Binding("menu", "StartScreen", "RateUs")}));
    menu.Child(ButtonObj("menu_more", "MORE GAMES", 0.5, 0.5, 170, -60, 300, 60, {Binding("menu", "StartScreen", "MoreGames")}));
    // Where there is nothing to quit to (a page in the browser) the button hides itself.
    menu.Child(ButtonObj("menu_quit", "QUIT", 0.5, 0, 0, 40, 220, 56, {Binding("menu", "StartScreen", "exits")}, kGrey)
                   .Add(Json{{"type", "HiddenWithoutQuit"}}));
    // Starts empty and so shows nothing until StartScreen, which holds it as loadingText, has
    // something to write. It sits just above the QUIT button.
    menu.Child(Label("menu_loading", "", 0.5, 0, 0, 110, 400, 40, 22));
    objects.push_back(menu.Build());
    AddRatingPrompt(objects);
    return Json{{"name", "Giris: the title screen"}, {"objects", objects}};
}

// Lays out the showroom first, then one canvas whose root carries the selection, coin and loading
// components. Those sit on the root because it stays active while the panels below it are switched
// on and off. The workshop and settings canvases are built elsewhere and joined to this one only
// through ids such as workshop and workshop_customize.
Json GarageScene() {
    Json objects = Json::array();
    objects.push_back(AdsControllerObject());
    objects.push_back(Lights());
    // The orbit camera circles the display point; it starts where the camera is placed.
    Json camera = MainCamera({-12, 3.5, -9}, {8, 50, 0});
    // These numbers go with the camera's placement above: seen from the origin it stands
    // sqrt(12*12 + 9*9) = 15 units away on the ground, which is distance, and newXValue repeats
    // its yaw of 50. Move the camera and both should follow. The distance must also stay between
    // the two limits, here 9 and 24.
    camera["components"].push_back(Json{{"type", "CameraMove"},
                                        {"target", Ref("display_point", "Transform")},
                                        {"distance", Num(15)},
                                        {"minDistance", Num(9)},
                                        {"maxDistance", Num(24)},
                                        {"yMinLimit", 2},
                                        {"yMaxLimit", 60},
                                        {"pinchSpeed", Num(0.5)},
                                        {"yOffset", Num(1.5)},
                                        {"newXValue", Num(50)},
                                        {"canDrag", true},
                                        {"isGarage", true}});
    // The image effects the settings switch, off until then. The shafts stream from a point low
    // in the sky behind the showroom, where the default view sees them around the bus.
    camera["components"].push_back(Json{{"type", "SunShafts"},
                                        {"enabled", false},
                                        {"sunTransform", Ref("shaft_sun", "Transform")},
                                        {"sunColor", Colour({1, 0.85, 0.6})},
                                        {"sunShaftIntensity", Num(0.8)},
                                        {"maxRadius", Num(0.5)}});
    camera["components"].push_back(Json{{"type", "Bloom"}, {"enabled", false}, {"threshold", Num(0.7)}, {"intensity", Num(0.6)}});
    // Switches itself off without an orbit camera; its EnableDrag is bound to nothing yet.
    camera["components"].push_back(Json{{"type", "DragCamera"}, {"cm", Ref("main_camera", "CameraMove")}});
    // Pushed only now because the list takes a copy: a component added to camera after this line
    // would not reach the scene.
    objects.push_back(camera);
    // Seen from the camera's start the point lies at a yaw of about 52 degrees, close to the
    // camera's own 50, and about 4 degrees above the horizon. If the starting view is turned, this
    // has to turn with it.
    objects.push_back(Obj("shaft_sun", "Shaft Sun").Pos({381, 38, 298}).Build());
    objects.push_back(Floor(true));
    // Both the orbit camera's target and the point handed to VehicleSelect, so the vehicle on show
    // and the centre of the orbit coincide.
    objects.push_back(Obj("display_point", "Display Point").Euler({0, 20, 0}).Build());

    // Filled in one loop so that entry i of both arrays belongs to the same shape. VehicleSelect
    // gets them as separate lists, so a shape skipped in one must be skipped in the other, or
    // prices shift to the wrong vehicle.
    Json vehicles = Json::array(), prices = Json::array();
    for (const VehicleShape& v : VehicleShapes()) {
        vehicles.push_back(Asset(ShowroomPrefab(v)));
        prices.push_back(v.price);
    }
    UiObj ui = CanvasRoot("garage", "Garage UI", 1);
    // A Ref with only an id points at the whole object, and one with a type points at that
    // component on it. Note that customizeMenu is the owned sign, which holds the CUSTOMIZE
    // button, and not the workshop's panel.
    ui.Add(Json{{"type", "VehicleSelect"},
                {"vehicles", vehicles},
                {"point", Ref("display_point")},
                {"Values", prices},
                {"Lock", Ref("garage_lock")},
                {"Shop", Ref("garage_shop")},
                {"Buy", Ref("garage_buy")},
                {"Free", Ref("garage_free")},
                {"vehiclePriceText", Ref("garage_price", "Text")},
                {"Loading", Ref("garage_loading")},
                {"LoadingImage", Ref("garage_loading_bar", "Image")},
                {"LoadingText", Ref("garage_loading_text", "Text")},
                {"mainMenu", Ref("garage_main")},
                {"customizeMenu", Ref("garage_owned")},
                {"selectButtons", Ref("garage_select_buttons")},
                {"levelName", "Day_Scene"},
                {"ShopText", Ref("garage_shop_text", "Text")}});
    ui.Add(Json{{"type", "CoinController"},
                {"animateFrom", Ref("garage_coin_icon", "RectTransform")},
                {"animateTo", Ref("garage_coin_icon", "RectTransform")},
                {"animationContainer", Ref("garage_coins", "RectTransform")},
                {"coinPrefab", Ref("garage_coin", "RectTransform")},
                {"audioSource", Ref("garage", "AudioSource")},
                {"coinClip", Asset(kCoinSound)},
                {"coinsText", Ref("garage_coins_text", "Text")},
                {"animationDuration", Num(0.8)}});
    // The source that CoinController above refers to for its coin sound. With playOnAwake off it
    // stays silent when the scene loads.
    ui.Add(Json{{"type", "AudioSource"}, {"playOnAwake", false}});
    // Uses the same loading panel as VehicleSelect, so the practice yard and the normal drive
    // share one loading screen.
    ui.Add(Json{{"type", "MainMenu"}, {"Loading", Ref("garage_loading")}});

    UiObj coins = Box("garage_coins", "Coins", 1, 1, -16, -16, 220, 52);
    coins.Add(ImageC(kPanel, false));
    UiObj icon = Box("garage_coin_icon", "Coin Icon", 0, 0.5, 8, 0, 36, 36);
    icon.Add(ImageC(kGold, false));
    coins.Child(icon);
    coins.Child(Label("garage_coins_text", "500 $", 1, 0.5, -12, 0, 160, 52, 28, "MiddleRight", kGold));
    // The pattern coin that CoinController takes as its coinPrefab. It is inactive, so the pattern
    // itself is not seen in the coin box.
    UiObj coin = Box("garage_coin", "Coin", 0.5, 0.5, 0, 0, 36, 36);
    coin.Active(false).Add(ImageC(kGold, false));
    coins.Child(coin);
    ui.Child(coins);
    ui.Child(ButtonObj("garage_to_shop", "SHOP", 1, 1, -16, -80, 220, 56, {Binding("garage", "VehicleSelect", "buyFromShop")}));

    UiObj main = FullScreen("garage_main", "Main Menu");
    main.Child(Label("garage_title", "GARAGE", 0.5, 1, 0, -20, 600, 70, 52, "MiddleCenter", kGold));
    main.Child(Label("garage_price", "0 $", 0.5, 1, 0, -100, 400, 50, 34, "MiddleCenter", kGold));
    // The lock sign and the owned sign below have the same anchor, offset and size, so only one of
    // them should show at a time. Both are built active; VehicleSelect holds a reference to each.
    UiObj lock = Box("garage_lock", "Lock", 0.5, 1, 0, -160, 200, 44);
    lock.Add(ImageC({0.6, 0.1, 0.1}, false));
    lock.Child(Label("garage_lock_text", "LOCKED", 0.5, 0.5, 0, 0, 200, 44, 24));
    main.Child(lock);
    UiObj owned = Box("garage_owned", "Owned", 0.5, 1, 0, -160, 200, 44);
    owned.Add(ImageC(kGreen, false));
    owned.Child(Label("garage_owned_text", "OWNED", 0.5, 0.5, 0, 0, 200, 44, 24));
    // Customizing is for owned vehicles, so its button sits with the owned sign.
    owned.Child(ButtonObj("garage_customize", "CUSTOMIZE", 0.5, 0, 0, -60, 240, 52,
                          {Binding("garage", "VehicleSelect", "OpenCustomizeMenu"),
                           Binding("workshop", "PanelSwitch", "Show", Ref("workshop_customize")),
                           Binding("workshop", "PanelSwitch", "Hide", Ref("workshop_buttons")),
                           Binding("workshop", "T_ExhaustSelection", "UpdateLocks"),
                           Binding("workshop", "T_GuardSelection", "UpdateLocks"),
                           Binding("workshop", "T_HornSelection", "UpdateLocks")},
                          kGold));
    main.Child(owned);
    // Browsing and DRIVE share a parent so that VehicleSelect can switch all three through its one
    // selectButtons reference.
    UiObj select = FullScreen("garage_select_buttons", "Select Buttons");
    select.Child(ButtonObj("garage_prev", "<", 0, 0.5, 40, 0, 90, 90, {Binding("garage", "VehicleSelect", "PrevCar")}, kGrey));
    select.Child(ButtonObj("garage_next", ">", 1, 0.5, -40, 0, 90, 90, {Binding("garage", "VehicleSelect", "NextCar")}, kGrey));
    select.Child(ButtonObj("garage_select", "DRIVE", 0.5, 0, 0, 40, 300, 76, {Binding("garage", "VehicleSelect", "SelectCar")}, kGreen));
    main.Child(select);
    main.Child(ButtonObj("garage_buy", "BUY", 0.5, 0, -170, 130, 220, 60, {Binding("garage", "VehicleSelect", "BuyCar")}, kGold));
    main.Child(ButtonObj("garage_free", "FREE (AD)", 0.5, 0, 170, 130, 220, 60, {Binding("garage", "VehicleSelect", "FreeCar")}));
    // The fourth argument of the binding is passed on to LoadLevel: the scene behind this caption
    // is named drift.
    main.Child(ButtonObj("garage_yard", "PRACTICE YARD", 0, 0, 30, 40, 260, 64, {Binding("garage", "MainMenu", "LoadLevel", "drift")},
                         {0.55, 0.35, 0.10}));
    ui.Child(main);

    // Shown when the balance is short or the vehicle shown is locked: a notice over the showroom
    // that does not block it; a tap on it closes it (so do browsing and a few seconds).
    UiObj shop = Box("garage_shop", "Shop", 0.5, 1, 0, -220, 520, 50);
    // The signs above pass false for their image, but this one passes true because the Button on
    // it needs the image to take the tap.
    shop.Active(false).Add(ImageC({0.6, 0.1, 0.1}, true));
    // The button is assembled by hand on the notice itself, so its whole area closes it, and its
    // target graphic is the notice's own image.
    shop.Add(Json{{"type", "Button"},
                  {"targetGraphic", Ref("garage_shop", "Image")},
                  {"onClick", Json::array({Binding("garage", "VehicleSelect", "CloseShop")})}});
    shop.Child(Label("garage_shop_text", "NOT ENOUGH COINS - EARN THEM ON THE ROAD", 0.5, 0.5, 0, 0, 520, 50, 20));
    ui.Child(shop);

    // Added as the canvas's last child, since Unity draws later siblings on top: it has to cover
    // the menu and the shop notice.
    UiObj loading = FullScreen("garage_loading", "Loading");
    loading.Active(false).Add(ImageC({0.05, 0.06, 0.08, 0.95}));
    loading.Child(Label("garage_loading_caption", "LOADING", 0.5, 0.5, 0, 60, 400, 60, 40));
    UiObj track = Box("garage_loading_track", "Track", 0.5, 0.5, 0, 0, 600, 30);
    track.Add(ImageC(kGrey, false));
    // Stretched over its parent, which is the track and not the screen. The fill starts at 0; at
    // 0.5 it would cover 300 of the track's 600 units.
    UiObj bar = FullScreen("garage_loading_bar", "Bar");
    bar.Add(FilledImageC(kGold, 0));
    track.Child(bar);
    loading.Child(track);
    loading.Child(Label("garage_loading_text", "0 %", 0.5, 0.5, 0, -50, 200, 40, 26));
    ui.Child(loading);
    objects.push_back(ui.Build());
    objects.push_back(WorkshopCanvas());
    // The prefix keeps this panel's ids apart from those of the drive's copy, which uses drive_.
    objects.push_back(SettingsCanvas("garage_", 20));
    // The background sound it switches is the scene's music (the sound object's loop).
    objects.push_back(SettingsLoaderObject("main_camera", "sounds_loop"));
    return Json{{"name", "Garage: the vehicle showroom"}, {"objects", objects}};
}

}  // namespace citygen
