// Keyboard and controller navigation of the event system: which control the keys reach, what
// pressing does, the way back, the gate, and the frame the renderer draws round the focus.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui_fixture.h"

namespace {

using namespace ui_test;
using engine::GamepadButton;
using engine::KeyCode;
using Strings = std::vector<std::string>;

std::string ButtonJson(const std::string& name, float x, float y, float w, float h, bool cancel = false) {
    return R"({"name": ")" + name + R"(", "rect": )" + BoxRect(x, y, w, h) + R"(, "components": [{"type": "Image"},
              {"type": "Button", "cancel": )" + (cancel ? "true" : "false") + R"(, "onClick": )" + Bind("Note", "\"" + name + "\"") + "}]}";
}

// A title-like menu on the 800 × 600 window: PLAY in the middle, two buttons side by side just
// under it, QUIT far down straight under it, and a hidden panel that covers the whole window with
// its own OK and BACK (the fixture hides it before the first frame).
std::string Menu() {
    return kSink + "," +
           CanvasJson("menu", 0,
                      ButtonJson("Play", 300, 270, 200, 60) + "," + ButtonJson("Rate", 160, 190, 240, 50) + "," +
                          ButtonJson("More", 420, 190, 240, 50) + "," + ButtonJson("Quit", 340, 20, 120, 40)) +
           "," +
           R"({"id": "panel", "name": "Panel", "rect": {}, "components": [{"type": "Canvas", "sortingOrder": 5}],
               "children": [{"name": "Blocker", "rect": )" +
           BoxRect(0, 0, 800, 600) + R"(, "components": [{"type": "Image"}]}, )" + ButtonJson("Ok", 300, 300, 200, 60) + "," +
           ButtonJson("Back", 300, 100, 200, 60, true) + "]}";
}

class NavigationTest : public UiTest {
protected:
    void SetUp() override {
        Load(Menu());
        panel_ = engine().FindByName("Panel");
        panel_->SetActive(false);
        Frame();
    }
    void TearDown() override { engine::EventSystem::SetNavigationGate(nullptr); }
    void Key(KeyCode key) {
        engine::Input::InjectKey(key, true);
        Frame();
        engine::Input::InjectKey(key, false);
        Frame();
    }
    void Pad(GamepadButton button, bool down) {
        engine::Input::SetGamepadConnected(true);
        engine::Input::InjectGamepadButton(button, down);
        Frame();
    }
    engine::GameObject* panel_ = nullptr;
    std::string Focus() {
        const engine::GameObject* o = events_.currentSelectedGameObject();
        return events_.focusVisible() && o ? o->name() : "";
    }
};

TEST_F(NavigationTest, ArrowsMoveToTheNearestControlThatWayAndReturnPressesIt) {
    Key(KeyCode::DownArrow);
    EXPECT_EQ(Focus(), "Play") << "the first key shows the focus nearest the middle, without moving it";
    struct Step {
        KeyCode key;
        const char* focus;
    } steps[] = {
        {KeyCode::DownArrow, "Rate"},  // just under it, across the way, before QUIT far below
        {KeyCode::RightArrow, "More"},
        {KeyCode::RightArrow, "More"},  // nothing further: it stays
        {KeyCode::DownArrow, "Quit"},
        {KeyCode::UpArrow, "Rate"},    // ties at the gaps go to the nearer middle
        {KeyCode::UpArrow, "Play"},
    };
    for (const Step& s : steps) {
        Key(s.key);
        EXPECT_EQ(Focus(), s.focus);
    }
    EXPECT_TRUE(Log().empty());
    Key(KeyCode::Return);
    Key(KeyCode::DownArrow);
    Key(KeyCode::Space);
    EXPECT_EQ(Log(), (Strings{"Play", "Rate"}));

    // Moving the mouse hides the focus; the next key shows it where it was.
    MoveTo({10, 10});
    EXPECT_EQ(Focus(), "");
    Key(KeyCode::Return);
    EXPECT_EQ(Log().size(), 2u) << "a press while the focus is hidden only shows it";
    EXPECT_EQ(Focus(), "Rate");

    // A controller's d-pad moves once per push, however long it is held.
    Pad(GamepadButton::DpadDown, true);
    Pad(GamepadButton::DpadDown, true);
    EXPECT_EQ(Focus(), "Quit");
    Pad(GamepadButton::DpadDown, false);
    Pad(GamepadButton::DpadUp, true);
    Pad(GamepadButton::DpadUp, true);
    Pad(GamepadButton::DpadUp, false);
    EXPECT_EQ(Focus(), "Rate");
}

TEST_F(NavigationTest, APanelOnTopKeepsTheKeysAndEscPressesItsWayBack) {
    Key(KeyCode::Escape);
    EXPECT_TRUE(Log().empty()) << "no way back on the menu";

    panel_->SetActive(true);
    Frame();
    Key(KeyCode::DownArrow);
    EXPECT_EQ(Focus(), "Ok");
    Key(KeyCode::DownArrow);
    EXPECT_EQ(Focus(), "Back");
    Key(KeyCode::DownArrow);
    EXPECT_EQ(Focus(), "Back") << "QUIT lies under the panel";
    Key(KeyCode::UpArrow);
    Key(KeyCode::Escape);
    EXPECT_EQ(Log(), Strings{"Back"}) << "Esc presses the way back wherever the focus is";
    Key(KeyCode::Return);
    EXPECT_EQ(Log(), Strings{"Back"}) << "with the focus hidden, Return shows it first";
    EXPECT_EQ(Focus(), "Ok");
    Log().clear();

    // The controller: south presses, east goes back.
    Pad(GamepadButton::South, true);
    Pad(GamepadButton::South, true);
    Pad(GamepadButton::South, false);
    Pad(GamepadButton::East, true);
    EXPECT_EQ(Log(), (Strings{"Ok", "Back"}));
}

TEST_F(NavigationTest, TheFirstKeyPrefersAControlMarkedToStartWith) {
    Load(kSink + "," + CanvasJson("menu", 0, ButtonJson("Near", 300, 270, 200, 60) + "," +
                                                  R"({"name": "Main", "rect": )" + BoxRect(300, 20, 200, 60) +
                                                  R"(, "components": [{"type": "Image"}, {"type": "Button", "firstSelected": true}]})"));
    Frame();
    Key(KeyCode::UpArrow);
    EXPECT_EQ(Focus(), "Main");
}

TEST_F(NavigationTest, AFocusOnAControlThatWentShowsAgainOnTheNextPress) {
    Key(KeyCode::DownArrow);
    ASSERT_EQ(Focus(), "Play");
    // Another scene: the focused button is gone while the frame was showing.
    Load(kSink + "," + CanvasJson("card", 0, ButtonJson("Left", 100, 270, 200, 60) + "," + ButtonJson("Right", 500, 270, 200, 60)));
    Frame();
    Key(KeyCode::Return);
    EXPECT_TRUE(Log().empty()) << "the first press shows the focus";
    EXPECT_NE(Focus(), "");
    Key(KeyCode::Return);
    EXPECT_EQ(Log().size(), 1u);
}

TEST_F(NavigationTest, ReturnPressesTheOnlyControlOnScreenAtOnce) {
    Load(kSink + "," + CanvasJson("card", 0, ButtonJson("GotIt", 300, 100, 200, 60)));
    Frame();
    Key(KeyCode::Space);
    EXPECT_TRUE(Log().empty()) << "Space, the handbrake, only shows the focus";
    MoveTo({5, 5});
    Key(KeyCode::Return);
    EXPECT_EQ(Log(), Strings{"GotIt"});
}

TEST_F(NavigationTest, TheGateKeepsTheKeysForTheDrive) {
    bool open = false;
    engine::EventSystem::SetNavigationGate([&] { return open; });
    Key(KeyCode::DownArrow);
    Key(KeyCode::Return);
    panel_->SetActive(true);
    Key(KeyCode::Escape);
    EXPECT_EQ(Focus(), "");
    EXPECT_TRUE(Log().empty());
    open = true;
    Key(KeyCode::Escape);
    EXPECT_EQ(Log(), Strings{"Back"});
}

TEST_F(NavigationTest, TheRendererFramesTheFocusOnlyWhileItShows) {
    auto frame = [] {
        const auto list = engine::CollectUiDrawList();
        return !list.empty() && list.back().kind == engine::UiDrawItem::Kind::FocusFrame ? &list.back().frame : nullptr;
    };
    EXPECT_EQ(frame(), nullptr);
    Key(KeyCode::DownArrow);
    const auto list = engine::CollectUiDrawList();
    ASSERT_EQ(list.back().kind, engine::UiDrawItem::Kind::FocusFrame);
    EXPECT_EQ(list.back().frame.x, 300);
    EXPECT_EQ(list.back().frame.y, 270);
    EXPECT_EQ(list.back().frame.width, 200);
    MoveTo({10, 10});
    EXPECT_EQ(frame(), nullptr);
}

// Other controls: a toggle flips, a drop-down steps to its next choice, a slider moves by a tenth
// with left and right while up and down leave it.
TEST_F(NavigationTest, ReturnFlipsAToggleStepsADropDownAndSideKeysMoveASlider) {
    Load(kSink + "," +
         CanvasJson("c", 0,
                    R"({"name": "Toggle", "rect": )" + BoxRect(300, 280, 200, 50) +
                        R"(, "components": [{"type": "Image"}, {"type": "Toggle", "isOn": false, "onValueChanged": )" + Bind("Flag") +
                        R"(}]}, {"name": "Drop", "rect": )" + BoxRect(300, 180, 200, 50) +
                        R"(, "components": [{"type": "Image"}, {"type": "Dropdown", "options": ["A", "B"], "onValueChanged": )" +
                        Bind("Index") + R"(}]}, {"name": "Slider", "rect": )" + BoxRect(300, 100, 200, 30) +
                        R"(, "components": [{"type": "Image"}, {"type": "Slider", "value": 0.5}]})"));
    Frame();
    Key(KeyCode::UpArrow);  // shows the focus on the toggle, nearest the middle
    Key(KeyCode::Return);
    Key(KeyCode::DownArrow);
    Key(KeyCode::Return);
    Key(KeyCode::Return);
    EXPECT_EQ(Log(), (Strings{"on", "index 1", "index 0"}));

    Key(KeyCode::DownArrow);
    ASSERT_EQ(Focus(), "Slider");
    const engine::Slider& slider = *Get<engine::Slider>("Slider");
    const struct {
        KeyCode key;
        float value;
    } steps[] = {{KeyCode::RightArrow, 0.6f}, {KeyCode::LeftArrow, 0.5f}, {KeyCode::LeftArrow, 0.4f}, {KeyCode::UpArrow, 0.4f}};
    for (const auto& s : steps) {
        Key(s.key);
        EXPECT_NEAR(slider.value(), s.value, 1e-5f);
    }
    EXPECT_EQ(Focus(), "Drop") << "up leaves the slider";
}

}  // namespace
