// Pointer events: what the event system tells interface components about a press, a drag and a
// release. A component receives an event by deriving from the handler interface; the event goes
// to the first object, from the one under the pointer up through its parents, that has an active
// and enabled component with that interface, and then to every such component on that object.
#pragma once

#include <functional>

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/math.h"
#include "platform/core/object.h"

namespace engine {

struct PointerEventData {
    int pointerId = 0;        // a touch's finger id, or Input::kMousePointerId
    Vector2 position;         // screen pixels, origin bottom-left
    Vector2 delta;            // since the previous frame
    Vector2 pressPosition;    // where the pointer went down
    float clickTime = 0;      // unscaled time of the press
    int clickCount = 0;

    Ref<GameObject> pointerEnter;     // the object hit under the pointer now
    Ref<GameObject> rawPointerPress;  // the object hit at the press
    Ref<GameObject> pointerPress;     // the object that took the press (or would take the click)
    Ref<GameObject> pointerDrag;      // the object that owns this pointer's drag, chosen at the press
    Ref<Component> pressEventCamera;  // the camera the press entered through (null: overlay)
    Ref<Component> enterEventCamera;  // the camera of the current hit (null: overlay)

    bool eligibleForClick = false;
    bool dragging = false;
    bool useDragThreshold = true;
};

class IPointerDownHandler {
public:
    virtual ~IPointerDownHandler() = default;
    virtual void OnPointerDown(PointerEventData& eventData) = 0;
};
class IPointerUpHandler {
public:
    virtual ~IPointerUpHandler() = default;
    virtual void OnPointerUp(PointerEventData& eventData) = 0;
};
class IPointerClickHandler {
public:
    virtual ~IPointerClickHandler() = default;
    virtual void OnPointerClick(PointerEventData& eventData) = 0;
};
// At the press, on the drag owner: a chance to turn the drag threshold off (sliders do).
class IInitializePotentialDragHandler {
public:
    virtual ~IInitializePotentialDragHandler() = default;
    virtual void OnInitializePotentialDrag(PointerEventData& eventData) = 0;
};
class IBeginDragHandler {
public:
    virtual ~IBeginDragHandler() = default;
    virtual void OnBeginDrag(PointerEventData& eventData) = 0;
};
class IDragHandler {
public:
    virtual ~IDragHandler() = default;
    virtual void OnDrag(PointerEventData& eventData) = 0;
};
class IEndDragHandler {
public:
    virtual ~IEndDragHandler() = default;
    virtual void OnEndDrag(PointerEventData& eventData) = 0;
};

namespace ExecuteEvents {

// Calls fn on every active, enabled component of `target` with interface H; returns whether any.
// A handler that throws is logged with its object and component and ends only that call.
template <class H, class F>
bool Execute(GameObject* target, F&& fn);

// The first object from `start` up through its parents with an active, enabled H, or null.
template <class H>
GameObject* GetEventHandler(GameObject* start) {
    for (GameObject* o = start; o; o = o->parent()) {
        if (!o->activeInHierarchy() || o->isDestroyed()) continue;
        for (auto& c : o->components())
            if (dynamic_cast<H*>(c.get()) && c->isActiveAndEnabled() && !c->isDestroyed()) return o;
    }
    return nullptr;
}

void Guarded(Component& component, const char* what, const std::function<void()>& fn);

template <class H, class F>
bool Execute(GameObject* target, F&& fn) {
    if (!target || !target->activeInHierarchy() || target->isDestroyed()) return false;
    Ref<GameObject> keep(target);
    bool any = false;
    // By index over a count taken now: a handler may add components.
    const size_t count = target->components().size();
    for (size_t i = 0; i < count && keep && i < target->components().size(); ++i) {
        Component* c = target->components()[i].get();
        auto* h = dynamic_cast<H*>(c);
        if (!h || !c->isActiveAndEnabled() || c->isDestroyed()) continue;
        any = true;
        Guarded(*c, "pointer event", [&] { fn(*h); });
    }
    return any;
}

// Execute on the handler object found from `start` upwards; returns that object or null.
template <class H, class F>
GameObject* ExecuteHierarchy(GameObject* start, F&& fn) {
    GameObject* target = GetEventHandler<H>(start);
    if (target) Execute<H>(target, fn);
    return target;
}

}  // namespace ExecuteEvents
}  // namespace engine
