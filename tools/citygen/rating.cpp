// The title scene's rating prompt: the star panel, the store-page panel and the feedback form,
// with the start counter and the usage-event reporter beside it.
#include <string>

#include "citygen/content.h"
#include "citygen/scene_kit.h"
#include "citygen/ui_kit.h"

namespace citygen {

namespace {

const Rgba kBox{0.11, 0.13, 0.18, 0.98};
const Rgba kGold{1, 0.80, 0.15};
const Rgba kGrey{0.35, 0.38, 0.42};
const Rgba kDim{0.75, 0.78, 0.85};

// The text doubles as the object's name in the tree. ax and ay pick the point of the parent that x
// and y count from: with ay at 1 that is the top edge, so the titles below use a negative y, and
// with ay at 0 it is the bottom edge.
UiObj Label(const std::string& id, const std::string& text, double ax, double ay, double x, double y, double w, double h, int size,
            Rgba colour = {1, 1, 1}) {
    UiObj l = Box(id, text, ax, ay, x, y, w, h);
    l.Add(TextC(text, size, "MiddleCenter", colour));
    return l;
}

// Centred in its parent and built inactive, so none of the prompt's panels shows until something
// activates it. RateGame holds a Ref to each of the three by id.
UiObj Panel(const std::string& id, const std::string& name, double w, double h) {
    UiObj p = Box(id, name, 0.5, 0.5, 0, 0, w, h);
    p.Active(false).Add(ImageC(kBox));
    return p;
}

// A text field: a box that takes the clicks, the typed text and a placeholder.
UiObj Field(const std::string& id, const std::string& placeholder, double y, double h, bool multiLine) {
    UiObj f = Box(id, placeholder, 0.5, 1, 0, y, 520, h);
    f.Add(ImageC({0.05, 0.06, 0.08, 1}));
    // The two Refs are resolved by name, so the suffixes must match the ids given to the children
    // below. The single-line form, used for the mail address, stops at 254 characters, and the
    // message at 2000.
    f.Add(Json{{"type", "InputField"},
               {"targetGraphic", Ref(id, "Image")},
               {"textComponent", Ref(id + "_text", "Text")},
               {"placeholder", Ref(id + "_placeholder", "Text")},
               {"characterLimit", multiLine ? 2000 : 254},
               {"lineType", multiLine ? "MultiLineNewline" : "SingleLine"}});
    // Inset from the box's edges, as a text field's text is.
    UiObj text = FullScreen(id + "_text", "Text");
    // The rect stretches with its parent, so a negative size shrinks it: in the 520 by 52 mail
    // field the text gets 496 by 36. The placeholder needs the same inset and alignment, or the
    // text would jump when typing starts.
    text.Size(-24, -16);
    text.Add(TextC("", 22, multiLine ? "UpperLeft" : "MiddleLeft"));
    UiObj hint = FullScreen(id + "_placeholder", "Placeholder");
    hint.Size(-24, -16);
    hint.Add(TextC(placeholder, 22, multiLine ? "UpperLeft" : "MiddleLeft", {0.5, 0.52, 0.58}));
    // The placeholder goes in first so that the typed text draws above it.
    f.Child(hint);
    f.Child(text);
    return f;
}

}  // namespace

// Appends three root objects: the game manager, the analytics manager and the prompt's canvas.
// They are tied together by id strings, which is why the game manager can refer to "rate" before
// that canvas is built; renaming an id means changing each Ref and Binding that uses it.
void AddRatingPrompt(Json& objects) {
    objects.push_back(Obj("game_manager", "Game Manager").Add(Json{{"type", "GameManager"}, {"rateGame", Ref("rate", "RateGame")}}).Build());
    objects.push_back(Obj("analytics", "Analytics Manager").Add(Json{{"type", "AnalyticsManager"}}).Build());

    Json stars = Json::array();
    // Listed in rising order, so entry 0 is star 1, while the click on a star passes the number
    // counted from 1.
    for (int i = 1; i <= 5; ++i) stars.push_back(Ref("rate_star_" + std::to_string(i), "Button"));
    UiObj rate = CanvasRoot("rate", "Rate Game", 5);
    rate.Add(Json{{"type", "RateGame"},
                  {"link", kStorePageLink},
                  {"remindRating", 3},
                  {"starButton", stars},
                  {"mainPanel", Ref("rate_main")},
                  {"acceptButton", Ref("rate_accept", "Button")},
                  {"ratingMarketPanel", Ref("rate_market")},
                  {"feedBackPanel", Ref("rate_feedback")},
                  {"userMail", Ref("rate_mail", "InputField")},
                  {"userMessage", Ref("rate_message", "InputField")},
                  {"black", Ref("rate_black")},
                  {"mailStatus", Ref("rate_status", "Text")},
                  {"sendButton", Ref("rate_send", "Button")}});

    // First child of the canvas, so that it dims what lies behind while the panels added later
    // draw over it. It starts hidden, like them.
    UiObj black = FullScreen("rate_black", "Black");
    black.Active(false).Add(ImageC({0, 0, 0, 0.7}));
    rate.Child(black);

    UiObj main = Panel("rate_main", "Main Panel", 640, 420);
    main.Child(Label("rate_main_title", "ENJOYING CITY BUS?", 0.5, 1, 0, -30, 600, 50, 36, kGold));
    main.Child(Label("rate_main_line", "Tap a star to rate the game", 0.5, 1, 0, -90, 600, 36, 22, kDim));
    for (int i = 1; i <= 5; ++i) {
        const std::string id = "rate_star_" + std::to_string(i);
        // Gives -240, -120, 0, 120 and 240: stars 100 wide with gaps of 20, the row reaching 290
        // to either side of the centre in a panel that reaches 320.
        const double x = -240 + 120 * (i - 1);
        // The dark star sits under the button; the button's only child is the lit star.
        main.Child(Label(id + "_shape", "\xE2\x98\x85", 0.5, 0.5, x, 20, 100, 100, 84, {0.25, 0.27, 0.32}));
        UiObj star = Box(id, "Star " + std::to_string(i), 0.5, 0.5, x, 20, 100, 100);
        // Fully transparent, yet it gives the button an area that takes clicks. With no transition
        // set, the button itself never changes its look; only the lit child does.
        star.Add(ImageC({0, 0, 0, 0}));
        star.Add(Json{{"type", "Button"},
                      {"transition", "None"},
                      {"onClick", Json::array({Binding("rate", "RateGame", "RateApplication", i)})}});
        UiObj lit = FullScreen(id + "_lit", "Lit");
        lit.Active(false).Add(TextC("\xE2\x98\x85", 84, "MiddleCenter", kGold));
        star.Child(lit);
        main.Child(star);
    }
    main.Child(ButtonObj("rate_accept", "RATE", 0.5, 0, 0, 100, 260, 64, {Binding("rate", "RateGame", "AcceptRating")}, kGreen));
    main.Child(ButtonObj("rate_later", "LATER", 0.5, 0, -150, 24, 220, 56, {Binding("rate", "RateGame", "RateLater")}, kGrey, true));
    // The flag passed to CloseWindow is not the same everywhere: this button and the feedback
    // panel's CLOSE pass false, the store panel's CLOSE passes true.
    main.Child(ButtonObj("rate_never", "NO, THANKS", 0.5, 0, 150, 24, 220, 56, {Binding("rate", "RateGame", "CloseWindow", false)}, kGrey));
    rate.Child(main);

    UiObj market = Panel("rate_market", "Rating Market Panel", 640, 320);
    market.Child(Label("rate_market_title", "THANK YOU!", 0.5, 1, 0, -30, 600, 50, 36, kGold));
    market.Child(Label("rate_market_line", "Would you rate City Bus in the store?", 0.5, 1, 0, -100, 600, 40, 24));
    market.Child(ButtonObj("rate_store", "OPEN STORE", 0.5, 0, -150, 40, 260, 64, {Binding("rate", "RateGame", "RateMarket")}, kGreen));
    market.Child(ButtonObj("rate_market_close", "CLOSE", 0.5, 0, 150, 40, 220, 64, {Binding("rate", "RateGame", "CloseWindow", true)}, kGrey, true));
    rate.Child(market);

    UiObj feedback = Panel("rate_feedback", "Feedback Panel", 640, 560);
    feedback.Child(Label("rate_feedback_title", "HOW CAN WE DO BETTER?", 0.5, 1, 0, -24, 600, 50, 32, kGold));
    feedback.Child(Field("rate_mail", "Your e-mail address", -90, 52, false));
    feedback.Child(Field("rate_message", "Your message", -160, 200, true));
    // Made with Box instead of Label so that the object's name is independent of its text.
    // RateGame reaches it as mailStatus.
    UiObj status = Box("rate_status", "Status", 0.5, 0, 0, 110, 600, 56);
    status.Add(TextC("", 20, "MiddleCenter", kDim));
    feedback.Child(status);
    // Wired both ways: the click calls SendMail, and RateGame also holds the button itself as
    // sendButton.
    feedback.Child(ButtonObj("rate_send", "SEND", 0.5, 0, -150, 28, 240, 64, {Binding("rate", "RateGame", "SendMail")}, kGreen));
    feedback.Child(ButtonObj("rate_feedback_close", "CLOSE", 0.5, 0, 150, 28, 220, 64, {Binding("rate", "RateGame", "CloseWindow", false)}, kGrey, true));
    rate.Child(feedback);

    // Build produces the Json that is stored, so every panel has to be added to the canvas before
    // this point.
    objects.push_back(rate.Build());
}

}  // namespace citygen
