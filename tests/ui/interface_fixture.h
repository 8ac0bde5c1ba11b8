// The game interface on a driving-scene test engine: the gameplay fixture's types and scene files,
// plus gestures, the interface's event system and the interface types of this folder. Pointer
// helpers drive the mouse (the single touch of the pointer stream), one frame per step, on an
// 800 × 600 window.
#pragma once

#include <string>

#include "game/gameplay_fixture.h"
#include "platform/gestures/gestures.h"
#include "platform/input/input.h"
#include "platform/ui/event_system.h"
#include "ui/game_interface_types.h"

namespace interface_testing {

using engine::Vector2;
using engine::GameObject;
using engine::Vector3;
using Orvane::Game::Level;

class InterfaceTest : public gameplay_testing::GameplayTest {
protected:
    InterfaceTest() {
        engine::Input::Reset();
        engine::Input::SetScreenSize(800, 600);
        engine::RegisterGestureTypes(engine().types());
        Orvane::UI::RegisterGameInterfaceTypes(engine().types());
        engine::Time::SetTimeScale(1);
    }
    ~InterfaceTest() override {
        engine::Input::Reset();
        engine::Application::SetUrlOpener(nullptr);
        engine::Application::ResetQuit();
    }

    // Loads a scene from the inside of its "objects" list; nothing has started until Frame().
    void LoadObjects(const std::string& objects) {
        engine().LoadSceneFromText("interface", "{\"objects\": [" + objects + "]}", "scenes/interface.json");
    }
    Vector3 PositionOf(const std::string& name) { return Find(name)->transform().position(); }
    // How many log lines read exactly `message`.
    int LogLines(const std::string& message) const {
        int n = 0;
        for (const engine::LogEntry& e : log_.entries()) n += e.message == message;
        return n;
    }

    void Press(Vector2 p) {
        engine::Input::InjectMouseMove(p);
        engine::Input::InjectMouseButton(0, true);
        Frame();
    }
    void MoveTo(Vector2 p) {
        engine::Input::InjectMouseMove(p);
        Frame();
    }
    void Release() {
        engine::Input::InjectMouseButton(0, false);
        Frame();
    }

    // Frame order of the composition root: input, then gestures, then the interface.
    engine::InputSystem input_{engine()};
    engine::GestureSystem gestures_{engine()};
    engine::EventSystem events_{engine()};
};

// A rect anchored and pivoted at its parent's bottom-left corner: x, y, w, h in canvas units.
inline std::string BoxRect(float x, float y, float w, float h) {
    auto f = [](float v) { return engine::Format::Float(v); };
    return R"({"anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0], "anchoredPosition": [)" + f(x) + ", " + f(y) +
           R"(], "sizeDelta": [)" + f(w) + ", " + f(h) + "]}";
}
// A rect stretched over its whole parent.
inline const std::string kFullRect = R"({"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]})";

}  // namespace interface_testing
