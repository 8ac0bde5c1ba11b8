// A headless interface: an 800 × 600 window, the input and event systems, the toolkit's types and
// two probes. Pointer helpers drive the mouse, one frame per step.
#pragma once

#include <string>
#include <vector>

#include "platform/core/core.h"
#include "platform/input/input.h"
#include "platform/ui/ui.h"
#include "support/engine_fixture.h"

namespace ui_test {

// Everything the probes saw, in order.
inline std::vector<std::string>& Log() {
    static std::vector<std::string> log;
    return log;
}

// A binding target: each method notes its name and argument.
class Sink : public engine::Component {
public:
    static void Reflect(engine::Reflector<Sink>& r) {
        r.Method("Hit", &Sink::Hit).Method("Note", &Sink::Note).Method("Flag", &Sink::Flag);
        r.Method("Number", &Sink::Number).Method("Index", &Sink::Index);
    }
    void Hit() { Log().push_back("hit"); }
    void Note(std::string s) { Log().push_back(s); }
    void Flag(bool b) { Log().push_back(b ? "on" : "off"); }
    void Number(float f) { Log().push_back("value " + engine::Format::Float(f)); }
    void Index(int i) { Log().push_back("index " + std::to_string(i)); }
};

// Notes every pointer event it receives as "label:event".
class Recorder : public engine::Component,
                 public engine::IPointerDownHandler,
                 public engine::IPointerUpHandler,
                 public engine::IPointerClickHandler,
                 public engine::IBeginDragHandler,
                 public engine::IDragHandler,
                 public engine::IEndDragHandler {
public:
    static void Reflect(engine::Reflector<Recorder>& r) { r.Field("label", &Recorder::label); }
    std::string label;
    engine::Vector2 lastPosition;
    void OnPointerDown(engine::PointerEventData& e) override { Note("down", e); }
    void OnPointerUp(engine::PointerEventData& e) override { Note("up", e); }
    void OnPointerClick(engine::PointerEventData& e) override { Note("click", e); }
    void OnBeginDrag(engine::PointerEventData& e) override { Note("begin", e); }
    void OnDrag(engine::PointerEventData& e) override { Note("drag", e); }
    void OnEndDrag(engine::PointerEventData& e) override { Note("end", e); }

private:
    void Note(const char* what, engine::PointerEventData& e) {
        lastPosition = e.position;
        Log().push_back(label + ":" + what);
    }
};

class UiTest : public testing_support::EngineTest {
protected:
    UiTest() {
        engine::Input::Reset();
        engine::Input::SetScreenSize(800, 600);
        engine::RegisterUiTypes(engine().types());
        engine().types().Register<Sink>("Sink");
        engine().types().Register<Recorder>("Recorder");
        Log().clear();
    }
    ~UiTest() override { engine::Input::Reset(); }

    // Loads a scene from the objects' JSON (the inside of the "objects" list).
    void Load(const std::string& objects) {
        engine().LoadSceneFromText("ui", "{\"objects\": [" + objects + "]}", "scenes/ui.json");
    }
    template <class T>
    T* Get(const std::string& objectName) {
        engine::GameObject* o = engine().FindByName(objectName);
        return o ? o->GetComponent<T>() : nullptr;
    }
    engine::RectTransform* Rect(const std::string& objectName) {
        engine::GameObject* o = engine().FindByName(objectName);
        return o ? dynamic_cast<engine::RectTransform*>(&o->transform()) : nullptr;
    }

    void Press(engine::Vector2 p) {
        engine::Input::InjectMouseMove(p);
        engine::Input::InjectMouseButton(0, true);
        Frame();
    }
    void MoveTo(engine::Vector2 p) {
        engine::Input::InjectMouseMove(p);
        Frame();
    }
    void Release() {
        engine::Input::InjectMouseButton(0, false);
        Frame();
    }
    void Click(engine::Vector2 p) {
        Press(p);
        Release();
    }

    engine::InputSystem input_{engine()};
    engine::EventSystem events_{engine()};
};

// A full-window canvas (id/name `name`) holding `children`.
inline std::string CanvasJson(const std::string& name, int sortingOrder, const std::string& children) {
    return R"({"id": ")" + name + R"(", "name": ")" + name + R"(", "rect": {},
              "components": [{"type": "Canvas", "sortingOrder": )" + std::to_string(sortingOrder) + R"(}],
              "children": [)" + children + "]}";
}

// A rect anchored and pivoted at its parent's bottom-left corner: x, y, w, h in canvas units.
inline std::string BoxRect(float x, float y, float w, float h) {
    auto f = [](float v) { return engine::Format::Float(v); };
    return R"({"anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0], "anchoredPosition": [)" + f(x) + ", " + f(y) +
           R"(], "sizeDelta": [)" + f(w) + ", " + f(h) + "]}";
}

inline const std::string kSink = R"({"id": "sink", "name": "Sink", "components": [{"type": "Sink"}]})";

// A binding of `method` on the sink, with an optional JSON argument.
inline std::string Bind(const std::string& method, const std::string& arg = "") {
    return R"([{"target": {"ref": "sink", "component": "Sink"}, "method": ")" + method + "\"" +
           (arg.empty() ? "" : ", \"arg\": " + arg) + "}]";
}

}  // namespace ui_test
