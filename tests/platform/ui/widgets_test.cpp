/*
 * Drives each interface control through code and through the mouse and keyboard, and checks both
 * its state and the events it raises. Most tests load one widget at a fixed place, act on it, then
 * compare the shared log with the exact list of events expected. Bindings in the JSON lead to the
 * sink object, which writes to that log, so an extra or missing event fails as surely as a wrong
 * one. Pointer helpers run a frame per step, while setters called from code are checked straight
 * away. Tests with several parts clear the log between them.
 */
#include <gtest/gtest.h>

#include "ui_fixture.h"

namespace {

using engine::KeyCode;
using engine::Vector2;
using ui_test::Bind;
using ui_test::BoxRect;
using ui_test::CanvasJson;
using ui_test::kSink;
using ui_test::Log;
using Strings = std::vector<std::string>;

class WidgetsTest : public ui_test::UiTest {
protected:
    // One widget of `component` JSON at x 100…300, y 100…200, over an image.
    void LoadWidget(const std::string& component, const std::string& extraChildren = "") {
        // The extra children become siblings of the widget, not its children, and their text must
        // begin with its own comma. The sink comes after the canvas, so the bindings refer to an
        // object further on in the scene.
        Load(CanvasJson("canvas", 0, R"({"id": "w", "name": "w", "rect": )" + BoxRect(100, 100, 200, 100) +
                                         R"(, "components": [{"type": "Image"}, )" + component + "]}" + extraChildren) +
             "," + kSink);
    }
};

TEST_F(WidgetsTest, ToggleRaisesOnChangeFromCodeAndFromClicks) {
    LoadWidget(R"({"type": "Toggle", "isOn": false, "graphic": {"ref": "check", "component": "Image"},
                   "onValueChanged": )" + Bind("Flag") + "}",
               R"(, {"id": "check", "name": "check", "rect": )" + BoxRect(0, 0, 10, 10) +
                   R"(, "components": [{"type": "Image", "raycastTarget": false}]})");
    auto* toggle = Get<engine::Toggle>("w");
    auto* check = Get<engine::Image>("check");
    EXPECT_FALSE(check->enabled());  // the check mark follows the loaded value

    toggle->SetIsOn(true);
    EXPECT_EQ(Log(), Strings{"on"});
    EXPECT_TRUE(check->enabled());
    toggle->SetIsOn(true);  // the value it has: nothing raised
    // Changes the value and the check mark but raises nothing, so the log still holds the single
    // entry.
    toggle->SetIsOnWithoutNotify(false);
    EXPECT_EQ(Log(), Strings{"on"});
    EXPECT_FALSE(toggle->isOn());

    // Inside the widget's box. The toggle was just set off, so the click turns it on and adds a
    // second "on".
    Click({150, 150});
    EXPECT_EQ(Log(), (Strings{"on", "on"}));
    toggle->interactable = false;
    Click({150, 150});
    EXPECT_TRUE(toggle->isOn());
}

TEST_F(WidgetsTest, DropdownClampsRaisesAndShowsTheChoice) {
    LoadWidget(R"({"type": "Dropdown", "options": ["Low", "Medium", "High"], "value": 7,
                   "captionText": {"ref": "caption", "component": "Text"}, "onValueChanged": )" + Bind("Index") + "}",
               R"(, {"id": "caption", "name": "caption", "rect": {}, "components": [{"type": "Text"}]},
                   {"name": "under", "rect": )" + BoxRect(100, 0, 200, 100) +
                   R"(, "components": [{"type": "Image"}, {"type": "Button", "onClick": )" + Bind("Hit") + "}]}");
    auto* drop = Get<engine::Dropdown>("w");
    auto* caption = Get<engine::Text>("caption");
    EXPECT_EQ(drop->value(), 2);  // a stored index past the list is clamped on load
    EXPECT_EQ(caption->text, "High");

    drop->SetValue(0);
    drop->SetValue(0);
    drop->SetValue(-4);
    drop->SetValue(99);
    // Four calls, two events: the second 0 changes nothing, -4 is clamped to the 0 already chosen,
    // and 99 is clamped to 2, the last option.
    EXPECT_EQ(Log(), (Strings{"index 0", "index 2"}));
    EXPECT_EQ(caption->text, "High");
    // Silent for listeners, yet the caption still follows the choice.
    drop->SetValueWithoutNotify(1);
    EXPECT_EQ(caption->text, "Medium");

    // Opening and choosing with the pointer; rows stack under the drop-down.
    Log().clear();
    Click({150, 150});
    ASSERT_TRUE(drop->isExpanded());
    // Each row is as tall as the drop-down, 100 pixels. Row 0 covers y 0 to 100, row 1 covers -100
    // to 0 and row 2 covers -200 to -100, so the last two are chosen below the window's bottom
    // edge.
    EXPECT_EQ(drop->OptionAt({150, 50}), 0);
    EXPECT_EQ(drop->OptionAt({150, -50}), 1);
    Click({150, -50});
    EXPECT_FALSE(drop->isExpanded());
    EXPECT_EQ(Log(), Strings{});  // index 1 was already chosen
    Click({150, 150});
    Click({150, -150});
    EXPECT_EQ(Log(), Strings{"index 2"});

    // A press outside the open list closes it and reaches nothing else.
    Log().clear();
    Click({150, 150});
    ASSERT_TRUE(drop->isExpanded());
    // Far from both the drop-down and its rows, so the list closes and the choice stays at 2.
    Click({700, 500});
    EXPECT_FALSE(drop->isExpanded());
    EXPECT_EQ(drop->value(), 2);
    EXPECT_EQ(Log(), Strings{});
}

TEST_F(WidgetsTest, SliderClampsAndRoundsWholeNumbers) {
    LoadWidget(R"({"type": "Slider", "minValue": 0, "maxValue": 10, "value": 25, "onValueChanged": )" + Bind("Number") +
               "}");
    auto* slider = Get<engine::Slider>("w");
    EXPECT_EQ(slider->value(), 10);  // clamped on load
    // Without whole numbers a value is only clamped to 0 to 10. With them 3.6 goes up to 4, while
    // the tie at 2.5 goes down to 2.
    struct Case {
        bool whole;
        float in, out;
    } cases[] = {{false, 3.6f, 3.6f}, {true, 3.6f, 4}, {false, -5, 0}, {false, 50, 10}, {true, 2.5f, 2}};
    for (const Case& c : cases) {
        slider->wholeNumbers = c.whole;
        slider->SetValue(c.in);
        EXPECT_FLOAT_EQ(slider->value(), c.out) << c.in << (c.whole ? " whole" : "");
    }
    // The last case left rounding on, which would turn the 2.5 expected from the pointer below
    // into a whole number.
    slider->wholeNumbers = false;
    slider->SetValue(8);
    slider->maxValue = 5;  // the range shrinks under the value
    // The limit applies when the value is read, with no further SetValue after the range changed.
    EXPECT_EQ(slider->value(), 5);
    Log().clear();
    // NaN is refused outright: the old value stays and no event is raised.
    slider->SetValue(NAN);
    EXPECT_EQ(slider->value(), 5);
    EXPECT_EQ(Log(), Strings{});

    slider->maxValue = 10;
    // The widget spans x 100 to 300, so 150 is (150 - 100) / 200 = 0.25 of the way, or 2.5 on a
    // range of 10. The right edge at 300 gives the full 10.
    Press({150, 150});  // a quarter of the way along
    EXPECT_FLOAT_EQ(slider->value(), 2.5f);
    MoveTo({300, 150});  // no drag threshold for sliders
    Release();
    EXPECT_FLOAT_EQ(slider->value(), 10);
    EXPECT_EQ(Log(), (Strings{"value 2.5", "value 10"}));
}

TEST_F(WidgetsTest, SliderMovesItsFillAndHandle) {
    LoadWidget(R"({"type": "Slider", "value": 0.25, "fillRect": {"ref": "fill"}, "handleRect": {"ref": "handle"}})",
               R"(, {"id": "fill", "name": "fill", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}},
                   {"id": "handle", "name": "handle", "rect": {"sizeDelta": [10, 10]}})");
    // Already true before any SetValue, so loading overwrites the fill's own right anchor of 1.
    // The fill grows by moving its right anchor, and the handle travels by its anchors too.
    EXPECT_EQ(Rect("fill")->anchorMax().x, 0.25f);
    EXPECT_EQ(Rect("handle")->anchorMin().x, 0.25f);
    Get<engine::Slider>("w")->SetValue(1);
    EXPECT_EQ(Rect("fill")->anchorMax().x, 1.0f);
    EXPECT_EQ(Rect("handle")->anchorMax().x, 1.0f);
}

TEST_F(WidgetsTest, HoldButtonPressesHoldsEveryFrameAndReleasesAnywhere) {
    LoadWidget(R"({"type": "HoldButton", "onPress": )" + Bind("Note", "\"press\"") + R"(, "onHold": )" +
               Bind("Note", "\"hold\"") + R"(, "onRelease": )" + Bind("Note", "\"release\"") + "}");
    auto* hold = Get<engine::HoldButton>("w");
    // Stops game time, which shows that holding counts frames and does not depend on the time
    // scale.
    engine().time().timeScale = 0;
    Press({150, 150});
    EXPECT_TRUE(hold->isHeld());
    Frames(2);
    MoveTo({700, 500});  // slid off the button: still held
    Release();
    EXPECT_FALSE(hold->isHeld());
    // The first hold comes in the same frame as the press. Press, the two plain frames and the
    // move make four holds, and the frame of the release adds none.
    EXPECT_EQ(Log(), (Strings{"press", "hold", "hold", "hold", "hold", "release"}));

    // Hidden while held: released at once, never stuck on.
    Log().clear();
    Press({150, 150});
    engine().FindByName("w")->SetActive(false);
    // The release is raised by the deactivation itself, before another frame runs. Letting go of
    // the mouse afterwards must not raise a second one.
    EXPECT_EQ(Log(), (Strings{"press", "hold", "release"}));
    Release();
    EXPECT_EQ(Log().size(), 3u);
}

TEST_F(WidgetsTest, InputFieldEditsTypedTextUntilReturnOrAPressElsewhere) {
    LoadWidget(R"({"type": "InputField", "characterLimit": 5, "textComponent": {"ref": "label", "component": "Text"},
                   "onEndEdit": )" + Bind("Note") + "}",
               R"(, {"id": "label", "name": "label", "rect": {}, "components": [{"type": "Text", "raycastTarget": false}]})");
    auto* field = Get<engine::InputField>("w");
    // Text that arrives without focus is dropped and not saved up: it does not appear after the
    // click either.
    engine::Input::InjectText("ignored");
    Frame();
    EXPECT_EQ(field->text(), "");  // not focused

    Click({150, 150});
    ASSERT_TRUE(field->isFocused());
    // The é takes two bytes in UTF-8, so "héllo" is six bytes long and a limit counted in bytes
    // would cut it short.
    engine::Input::InjectText("héllo!");  // past the limit of five code points
    Frame();
    EXPECT_EQ(field->text(), "héllo");
    EXPECT_EQ(Get<engine::Text>("label")->text, "héllo");
    engine::Input::InjectKey(KeyCode::Backspace, true);
    Frame();
    // The frame with the key up removes nothing more, so one push deletes one character.
    engine::Input::InjectKey(KeyCode::Backspace, false);
    Frame();
    EXPECT_EQ(field->text(), "héll");
    engine::Input::InjectKey(KeyCode::Return, true);
    Frame();
    EXPECT_FALSE(field->isFocused());
    EXPECT_EQ(Log(), Strings{"héll"});

    // Lets go of Return before the second edit, so that only the press elsewhere can end it. The
    // text is unchanged, yet ending the edit reports it again.
    engine::Input::InjectKey(KeyCode::Return, false);
    Click({150, 150});
    Click({700, 500});  // a press elsewhere ends the edit too
    EXPECT_FALSE(field->isFocused());
    EXPECT_EQ(Log(), (Strings{"héll", "héll"}));
}

TEST_F(WidgetsTest, PressedAndDisabledTintTheTargetGraphic) {
    LoadWidget(R"({"type": "Button"})");
    auto* image = Get<engine::Image>("w");
    auto* button = Get<engine::Button>("w");
    image->color = engine::Color{1, 0, 0, 1};
    EXPECT_EQ(image->drawColor(), (engine::Color{1, 0, 0, 1}));
    Press({150, 150});
    EXPECT_EQ(button->currentSelectionState(), engine::Selectable::SelectionState::Pressed);
    // The tint multiplies the image's own colour and leaves that colour as set, so the plain red
    // comes back when the state returns to normal.
    EXPECT_EQ(image->drawColor(), image->color * button->colors.pressedColor);
    Release();
    button->interactable = false;
    // Disabling shows in the drawn colour at once, with no frame in between.
    EXPECT_EQ(image->drawColor(), image->color * button->colors.disabledColor);
}

TEST_F(WidgetsTest, QuitAndWindowSizeControlsAreThereOnlyWhereTheyLeadSomewhere) {
    // Pairs each component with the setter for the ability it depends on, so both run through the
    // same steps.
    const struct {
        const char* component;
        void (*set)(bool);
    } kinds[] = {{"HiddenWithoutQuit", engine::Application::SetCanQuit},
                 {"HiddenWithoutWindowSize", engine::Application::SetCanResizeWindow}};
    for (const auto& kind : kinds)
        for (bool possible : {true, false}) {
            SCOPED_TRACE(std::string(kind.component) + (possible ? " possible" : " impossible"));
            // Set before the scene loads, so the widget finds the answer in place when it starts.
            kind.set(possible);
            Log().clear();
            LoadWidget(R"({"type": "Button", "onClick": )" + Bind("Hit") + R"(}, {"type": ")" + kind.component + R"("})");
            EXPECT_EQ(engine().FindByName("w") != nullptr, possible);  // finds see active objects only
            Click({150, 150});
            EXPECT_EQ(Log(), possible ? Strings{"hit"} : Strings{});
            // The setting belongs to the application and not to the fixture, so it would carry
            // over into the next round and into other tests.
            kind.set(true);
        }
}

}  // namespace
