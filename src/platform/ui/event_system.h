// The interface's event system: each frame it lays the canvases over the window and turns the
// pointer stream of the input state (touches, or the mouse standing in for one touch) into pointer
// events for the top-most element under each pointer.
//
// Per pointer, in this order:
//   press    pointer down to the element hit (and its parents), which also picks the drag owner
//            (the nearest object with a drag handler above the element hit) and the selection;
//   move     once it has moved pixelDragThreshold pixels from the press: begin drag, then a drag
//            event every frame it moves, always to the drag owner chosen at the press;
//   release  pointer up to the pressed object; a click when the release lands on the object that
//            took the press; end drag to the drag owner when a drag began.
// A press whose drag owner differs from the pressed object stops being a click once the drag
// begins. A pointer that vanishes from the stream is released where it was last seen, without a
// click.
//
// Keyboard and controller navigation, after the pointers: the arrows, a controller's d-pad or its
// left stick move the focus to the nearest reachable selectable that way (the first press picks
// the one nearest the screen's middle, among those marked `firstSelected` if any), Return, Space or the controller's south button press it
// (the first press only shows the focus, unless only one control is reachable and the press is
// not Space, the drive's handbrake),
// and Esc or the east button press the reachable button marked `cancel`. Reachable: interactable,
// and on top at its own middle, so a panel over the menu keeps the focus on its own controls. On a
// horizontal slider left and right move the value. The focus shows as a frame until the pointer
// moves. The navigation gate, when set, decides per frame whether the keys are the interface's
// (a drive reads the same arrows).
//
// It runs in the poll phase, right after InputSystem: add it to the engine after InputSystem (and
// after GestureSystem, if any). Handlers run before the frame's time step, so they see the
// previous frame's Time::deltaTime. It uses no scaled time and so works at timeScale 0.
#pragma once

#include <functional>
#include <map>
#include <vector>

#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/ui/graphics.h"
#include "platform/ui/pointer_events.h"

namespace engine {

class Dropdown;

class EventSystem : public EngineSystem {
public:
    explicit EventSystem(Engine& engine);
    ~EventSystem() override;
    EventSystem(const EventSystem&) = delete;
    EventSystem& operator=(const EventSystem&) = delete;

    // The running event system, or null.
    static EventSystem* current();

    float pixelDragThreshold = 10;

    void OnPollEvents() override;
    // Canvas layout and routing for one frame of pointer samples (OnPollEvents passes
    // Input::Pointers()).
    void Process(const std::vector<PointerSample>& pointers);

    struct Hit {
        Graphic* graphic = nullptr;
        Component* camera = nullptr;
        GameObject* gameObject() const { return graphic ? &graphic->gameObject() : nullptr; }
    };
    // The top-most raycast-target graphic under a screen point.
    Hit Raycast(Vector2 screenPoint) const;
    // Whether this pointer is currently over an interface element (or pressed on one).
    bool IsPointerOverGameObject(int pointerId = Input::kMousePointerId) const;
    const PointerEventData* GetPointerData(int pointerId) const;

    GameObject* currentSelectedGameObject() const { return selected_.get(); }
    void SetSelectedGameObject(GameObject* object);

    // Whether the keys navigate this frame; unset, they always do. Set by the composition root.
    static void SetNavigationGate(std::function<bool()> gate);
    // The selection was last moved by a navigation key and the pointer has not moved since: the
    // renderer frames it.
    bool focusVisible() const;

private:
    struct PointerState {
        PointerEventData data;
        Ref<Dropdown> list;   // the press landed on an open drop-down's list (or its blocker)
        int listIndex = -1;
        bool seen = false;
    };
    void Press(PointerState& p, const PointerSample& s);
    void Move(PointerState& p, const PointerSample& s);
    void Release(PointerState& p);
    void Navigate();
    // The selectables a navigation key can reach this frame, in drawing order.
    std::vector<Selectable*> Reachable();
    // The selection, if it is among them.
    Selectable* Focused(const std::vector<Selectable*>& reachable) const;
    void Focus(Selectable* s);

    Engine& engine_;
    long long polledFrame_ = -1;  // added twice, it still routes each frame once
    std::map<int, PointerState> pointers_;
    Ref<GameObject> selected_;
    bool focusVisible_ = false;
    Vector3 lastMouse_;
    // Last frame's controller directions and buttons, for presses rather than holds.
    struct PadState {
        Vector2 direction;
        bool submit = false, cancel = false;
    } pad_;
    // This frame's hit candidates, bottom to top; handles, since a handler may destroy objects.
    struct Target {
        Ref<Graphic> graphic;
        Ref<Canvas> canvas;
    };
    std::vector<Target> targets_;
};

}  // namespace engine
