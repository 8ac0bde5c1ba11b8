/*
 * Loads small canvases from JSON, feeds them pointer input and compares a shared log of what
 * reached the elements. Recorders write a line per event under their label, and button bindings
 * write to the same log through a sink appended to the scene. The tests cover the order of events
 * in a press, who owns a drag, which of several overlapping elements is hit, and what keeps a
 * button from firing. The log carries on from one click to the next, so tests clear it where they
 * need a clean start.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "ui_fixture.h"

namespace {

using engine::Vector2;
using ui_test::Bind;
using ui_test::BoxRect;
using ui_test::CanvasJson;
using ui_test::kSink;
using ui_test::Log;
using Strings = std::vector<std::string>;

class EventSystemTest : public ui_test::UiTest {};

// Two elements side by side: A at x 100…300, B at x 400…600, both y 100…200.
const std::string kTwoBoxes = CanvasJson("canvas", 0, R"(
    {"name": "A", "rect": )" + BoxRect(100, 100, 200, 100) + R"(,
     "components": [{"type": "Image"}, {"type": "Recorder", "label": "A"}]},
    {"name": "B", "rect": )" + BoxRect(400, 100, 200, 100) + R"(,
     "components": [{"type": "Image"}, {"type": "Recorder", "label": "B"}]})");

TEST_F(EventSystemTest, PressDragReleaseOrder) {
    Load(kTwoBoxes);
    Press({150, 150});
    MoveTo({155, 150});  // under the drag threshold: no drag yet
    EXPECT_EQ(Log(), (Strings{"A:down"}));
    // 20 units from the press, past the threshold, where the 5 before were not. This one move
    // gives both begin and drag, so two moves log two drags.
    MoveTo({170, 150});
    MoveTo({190, 160});
    Release();
    EXPECT_EQ(Log(), (Strings{"A:down", "A:begin", "A:drag", "A:drag", "A:up", "A:click", "A:end"}));

    Log().clear();
    Click({450, 150});  // no motion: no drag events at all
    EXPECT_EQ(Log(), (Strings{"B:down", "B:up", "B:click"}));
}

TEST_F(EventSystemTest, DragBelongsToWhereItBegan) {
    Load(kTwoBoxes);
    Press({150, 150});
    MoveTo({450, 150});  // over B now
    MoveTo({460, 150});
    Release();
    // B sees nothing, A keeps its drag; no click, as the release is not on A.
    EXPECT_EQ(Log(), (Strings{"A:down", "A:begin", "A:drag", "A:drag", "A:up", "A:end"}));
    // The last position lies over B, yet A is the one that recorded it.
    EXPECT_EQ(Get<ui_test::Recorder>("A")->lastPosition, (Vector2{460, 150}));

    // A drag that begins on the empty canvas never becomes B's, even over B.
    Log().clear();
    // x = 350 lies in the gap between the boxes and y = 400 is outside both, so neither element
    // takes the press.
    Press({350, 400});
    MoveTo({450, 150});
    MoveTo({460, 160});
    Release();
    EXPECT_EQ(Log(), Strings{});
}

TEST_F(EventSystemTest, DraggedButtonThatDisablesItselfDoesNotClick) {
    // The drag handler turns the button off while dragging and back on at the end: with up,
    // click, end drag in this order, a drag never counts as a press.
    Load(CanvasJson("canvas", 0, R"({"name": "icon", "rect": )" + BoxRect(100, 100, 100, 100) + R"(,
         "components": [{"type": "Image"}, {"type": "Button", "onClick": )" + Bind("Hit") + R"(},
                        {"type": "Recorder", "label": "icon"}]})") + "," + kSink);
    auto* button = Get<engine::Button>("icon");
    auto* recorder = Get<ui_test::Recorder>("icon");
    (void)recorder;
    // Switches the button off on a drag and back on when the drag ends. Since click comes before
    // end drag, the button is still disabled when the click arrives.
    struct Toggler : engine::Component, engine::IDragHandler, engine::IEndDragHandler {
        engine::Button* b = nullptr;
        void OnDrag(engine::PointerEventData&) override { b->SetEnabled(false); }
        void OnEndDrag(engine::PointerEventData&) override { b->SetEnabled(true); }
    };
    engine::GameObject* icon = engine().FindByName("icon");
    icon->AddComponent<Toggler>()->b = button;

    Press({150, 150});
    MoveTo({180, 150});
    Release();
    // The Recorder still gets its click, but "hit" is absent: the click reached the object, and
    // the disabled button ignored it.
    EXPECT_EQ(Log(), (Strings{"icon:down", "icon:begin", "icon:drag", "icon:up", "icon:click", "icon:end"}));
    EXPECT_TRUE(button->enabled());

    Log().clear();
    Click({150, 150});
    // The button is listed before the Recorder among the components, so "hit" comes ahead of the
    // Recorder's click.
    EXPECT_EQ(Log(), (Strings{"icon:down", "icon:up", "hit", "icon:click"}));
}

TEST_F(EventSystemTest, HigherSortingOrderTakesTheClick) {
    // Builds two canvases, each with a button over the same 800 by 600 area, so who is hit depends
    // on how the canvases are sorted. The winner notes its own name.
    auto scene = [](int orderA, int orderB) {
        auto button = [](const std::string& name) {
            return R"({"name": ")" + name + R"(", "rect": )" + BoxRect(0, 0, 800, 600) + R"(,
                      "components": [{"type": "Image"}, {"type": "Button", "onClick": )" +
                   Bind("Note", "\"" + name + "\"") + "}]}";
        };
        return CanvasJson("canvasA", orderA, button("a")) + "," + CanvasJson("canvasB", orderB, button("b")) + "," + kSink;
    };
    struct Case {
        int orderA, orderB;
        std::string winner;
    } cases[] = {{5, 1, "a"}, {1, 5, "b"}, {2, 2, "b"} /* equal: the later in the hierarchy is on top */};
    for (const Case& c : cases) {
        Load(scene(c.orderA, c.orderB));
        Frame();  // the scene switch
        Log().clear();
        Click({400, 300});
        EXPECT_EQ(Log(), Strings{c.winner}) << c.orderA << " vs " << c.orderB;
    }

    // Changed at run time, as a pop-up raising its canvas does.
    Get<engine::Canvas>("canvasA")->sortingOrder = 9;
    Log().clear();
    Click({400, 300});
    EXPECT_EQ(Log(), Strings{"a"});
}

TEST_F(EventSystemTest, NestedCanvasSortsOnlyWhenOverriding) {
    Load(CanvasJson("root", 0, R"(
        {"name": "popup", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
         "components": [{"type": "Canvas", "sortingOrder": 3}],
         "children": [{"name": "p", "rect": )" + BoxRect(0, 0, 800, 600) + R"(,
                       "components": [{"type": "Image"}, {"type": "Recorder", "label": "popup"}]}]}
    )") + "," + CanvasJson("hud", 1, R"({"name": "h", "rect": )" + BoxRect(0, 0, 800, 600) + R"(,
         "components": [{"type": "Image"}, {"type": "Recorder", "label": "hud"}]})"));
    Click({400, 300});
    EXPECT_EQ(Log(), (Strings{"hud:down", "hud:up", "hud:click"}));  // the popup draws with its root (0)

    // With the override the popup's own 3 counts and beats the hud's 1; until now it went by its
    // root's 0 and lost.
    Get<engine::Canvas>("popup")->overrideSorting = true;
    Log().clear();
    Click({400, 300});
    EXPECT_EQ(Log(), (Strings{"popup:down", "popup:up", "popup:click"}));
}

TEST_F(EventSystemTest, FullScreenPanelBlocksWhatLiesUnder) {
    Load(CanvasJson("canvas", 0, R"(
        {"name": "button", "rect": )" + BoxRect(100, 100, 200, 100) + R"(,
         "components": [{"type": "Image"}, {"type": "Button", "onClick": )" + Bind("Hit") + R"(}]},
        {"name": "panel", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
         "components": [{"type": "Image", "color": [0, 0, 0, 0.5]}]})") + "," + kSink);
    Click({150, 150});
    EXPECT_EQ(Log(), Strings{});
    // The panel has no handler, yet it counts as being under the pointer and stops the click from
    // falling through.
    EXPECT_TRUE(events_.IsPointerOverGameObject());

    Get<engine::Image>("panel")->raycastTarget = false;
    Click({150, 150});
    EXPECT_EQ(Log(), Strings{"hit"});

    engine::Image* panel = Get<engine::Image>("panel");
    panel->gameObject().SetActive(false);
    // Set back to true so that being inactive is the sole reason the panel lets the click through.
    // The log was not cleared, hence two hits.
    panel->raycastTarget = true;
    Click({150, 150});
    EXPECT_EQ(Log(), (Strings{"hit", "hit"}));
}

TEST_F(EventSystemTest, ButtonIgnoresClicksUnlessInteractableEnabledAndActive) {
    const std::string scene = CanvasJson("canvas", 0, R"({"name": "button", "rect": )" + BoxRect(100, 100, 200, 100) +
                                                          R"(, "components": [{"type": "Image"},
        {"type": "Button", "onClick": )" + Bind("Note", "\"clicked\"") + "}]}") + "," + kSink;
    struct Case {
        const char* what;
        void (*spoil)(engine::Button&);
    } cases[] = {
        {"not interactable", [](engine::Button& b) { b.interactable = false; }},
        {"component disabled", [](engine::Button& b) { b.SetEnabled(false); }},
        {"object inactive", [](engine::Button& b) { b.gameObject().SetActive(false); }},
    };
    for (const Case& c : cases) {
        // A fresh scene undoes what the previous case did to its button.
        Load(scene);
        Frame();
        Log().clear();
        engine::Button* b = Get<engine::Button>("button");
        c.spoil(*b);
        Click({150, 150});
        // A direct call does not go through the pointer's hit test, so the button must check its
        // own state too.
        b->Click();  // what an autopilot calls
        EXPECT_EQ(Log(), Strings{}) << c.what;
    }
    Load(scene);
    Frame();
    Log().clear();
    Get<engine::Button>("button")->onClick.AddListener([] { Log().push_back("listener"); });
    Click({150, 150});
    EXPECT_EQ(Log(), (Strings{"clicked", "listener"}));  // bindings first, then listeners
}

TEST_F(EventSystemTest, InterfaceWorksAtTimeScaleZero) {
    Load(CanvasJson("canvas", 0, R"({"name": "button", "rect": )" + BoxRect(100, 100, 200, 100) +
                                     R"(, "components": [{"type": "Image"}, {"type": "Button", "onClick": )" + Bind("Hit") +
                                     "}]}") + "," + kSink);
    // Frames still run while game time stands still, so a click must not depend on game time
    // passing.
    engine().time().timeScale = 0;
    Click({150, 150});
    EXPECT_EQ(Log(), Strings{"hit"});
}

TEST_F(EventSystemTest, ThrowingHandlerIsLoggedAndEndsOnlyItself) {
    Load(kTwoBoxes);
    struct Thrower : engine::Component, engine::IPointerDownHandler {
        void OnPointerDown(engine::PointerEventData&) override { throw std::runtime_error("boom"); }
    };
    // Added after the Recorder, which has logged its down by the time this one throws. Up and
    // click still follow, so a failing handler does not cancel the press.
    engine().FindByName("A")->AddComponent<Thrower>();
    Click({150, 150});
    EXPECT_EQ(Log(), (Strings{"A:down", "A:up", "A:click"}));
    EXPECT_TRUE(log_.Contains(engine::LogLevel::Error, "boom"));
}

TEST_F(EventSystemTest, PointerThatLeavesTheStreamIsReleased) {
    Load(kTwoBoxes);
    Press({150, 150});
    // The touch begins at (700, 500), outside both boxes, so it logs nothing itself. A is sent the
    // up that ends its press, but no click, although the mouse had not moved off it.
    engine::Input::InjectTouch(4, engine::TouchPhase::Began, {700, 500});  // the mouse gives way to the finger
    Frame();
    EXPECT_EQ(Log(), (Strings{"A:down", "A:up"}));
}

}  // namespace
