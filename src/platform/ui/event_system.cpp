#include "platform/ui/event_system.h"

#include <cassert>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/ui/widgets.h"

namespace engine {
namespace {
EventSystem* g_current = nullptr;

Selectable* SelectableFor(GameObject* start) {
    GameObject* o = ExecuteEvents::GetEventHandler<Selectable>(start);
    if (!o) return nullptr;
    for (Selectable* s : o->GetComponents<Selectable>())
        if (s->IsInteractable()) return s;
    return nullptr;
}
}  // namespace

void ExecuteEvents::Guarded(Component& component, const char* what, const std::function<void()>& fn) {
    if (Engine* e = Engine::TryGet()) {
        e->InvokeGuarded(component, what, fn);
        return;
    }
    fn();
}

EventSystem::EventSystem(Engine& engine) : engine_(engine) {
    assert(!g_current && "Only one EventSystem runs at a time");
    g_current = this;
    engine_.AddSystem(this);
}

EventSystem::~EventSystem() {
    engine_.RemoveSystem(this);
    if (g_current == this) g_current = nullptr;
}

EventSystem* EventSystem::current() { return g_current; }

void EventSystem::OnPollEvents() {
    if (engine_.time().frameCount == polledFrame_) return;
    polledFrame_ = engine_.time().frameCount;
    Process(Input::Pointers());
}

EventSystem::Hit EventSystem::Raycast(Vector2 screenPoint) const {
    for (auto it = targets_.rbegin(); it != targets_.rend(); ++it) {
        Graphic* g = it->graphic.get();
        if (!g || !g->raycastTarget || !g->isActiveAndEnabled() || g->isDestroyed()) continue;
        if (g->Raycast(screenPoint)) {
            Canvas* c = it->canvas.get();
            return Hit{g, c ? c->rootCanvas()->eventCamera() : nullptr};
        }
    }
    return {};
}

void EventSystem::Process(const std::vector<PointerSample>& pointers) {
    // Canvases first, so this frame's hits use this frame's window size.
    LayOutCanvases(Input::screenWidth(), Input::screenHeight());
    targets_.clear();
    if (!pointers.empty() || !pointers_.empty())
        for (const UiDrawItem& item : CollectUiDrawList())
            if (item.kind == UiDrawItem::Kind::Graphic) targets_.push_back(Target{item.graphic, item.canvas});

    for (auto& [id, p] : pointers_) p.seen = false;
    for (const PointerSample& s : pointers) {
        auto [it, fresh] = pointers_.try_emplace(s.id);
        PointerState& p = it->second;
        p.seen = true;
        if (fresh || s.phase == TouchPhase::Began) {
            if (!fresh) Release(p);  // a new press on a pointer we still held: close the old one
            p = PointerState{};
            p.seen = true;
            Press(p, s);
            continue;
        }
        if (s.phase == TouchPhase::Ended || s.phase == TouchPhase::Canceled) {
            p.data.position = s.position;
            p.data.delta = s.delta;
            Release(p);
            pointers_.erase(it);
            continue;
        }
        Move(p, s);
    }
    // A pointer that left the stream without lifting (the mouse when a finger came down) ends
    // where it was last seen.
    for (auto it = pointers_.begin(); it != pointers_.end();) {
        if (it->second.seen) {
            ++it;
            continue;
        }
        it->second.data.eligibleForClick = false;  // a cancellation, not a click
        Release(it->second);
        it = pointers_.erase(it);
    }
}

void EventSystem::Press(PointerState& p, const PointerSample& s) {
    PointerEventData& d = p.data;
    d.pointerId = s.id;
    d.position = s.position;
    d.pressPosition = s.position;
    d.delta = {};
    d.clickTime = static_cast<float>(engine_.time().unscaledTime);
    d.eligibleForClick = true;
    d.useDragThreshold = true;
    d.dragging = false;

    // An open drop-down list takes every press: an option row, or the blocker that closes it.
    if (Dropdown* list = Dropdown::Expanded()) {
        p.list = list;
        p.listIndex = list->OptionAt(s.position);
        if (p.listIndex < 0) list->Hide();
        return;
    }

    Hit hit = Raycast(s.position);
    GameObject* over = hit.gameObject();
    d.pointerEnter = over;
    d.rawPointerPress = over;
    d.pressEventCamera = hit.camera;
    d.enterEventCamera = hit.camera;

    Selectable* selectable = SelectableFor(over);
    SetSelectedGameObject(selectable ? &selectable->gameObject() : nullptr);

    GameObject* pressed = ExecuteEvents::ExecuteHierarchy<IPointerDownHandler>(
        over, [&](IPointerDownHandler& h) { h.OnPointerDown(d); });
    if (!pressed) pressed = ExecuteEvents::GetEventHandler<IPointerClickHandler>(over);
    d.pointerPress = pressed;
    d.clickCount = 1;

    GameObject* dragOwner = ExecuteEvents::GetEventHandler<IDragHandler>(over);
    d.pointerDrag = dragOwner;
    if (dragOwner)
        ExecuteEvents::Execute<IInitializePotentialDragHandler>(
            dragOwner, [&](IInitializePotentialDragHandler& h) { h.OnInitializePotentialDrag(d); });
}

void EventSystem::Move(PointerState& p, const PointerSample& s) {
    PointerEventData& d = p.data;
    d.position = s.position;
    d.delta = s.delta;
    if (p.list) return;

    Hit hit = Raycast(s.position);
    d.pointerEnter = hit.gameObject();
    d.enterEventCamera = hit.camera;

    GameObject* dragOwner = d.pointerDrag.get();
    bool moving = d.delta != Vector2{};
    if (!dragOwner || !moving) return;
    if (!d.dragging) {
        float threshold = pixelDragThreshold;
        bool far = (d.position - d.pressPosition).sqrMagnitude() >= threshold * threshold;
        if (d.useDragThreshold && !far) return;
        ExecuteEvents::Execute<IBeginDragHandler>(dragOwner, [&](IBeginDragHandler& h) { h.OnBeginDrag(d); });
        d.dragging = true;
        // A drag owned by something else than the pressed object is no longer that object's click.
        if (d.pointerPress.get() != dragOwner) d.eligibleForClick = false;
    }
    ExecuteEvents::Execute<IDragHandler>(dragOwner, [&](IDragHandler& h) { h.OnDrag(d); });
}

void EventSystem::Release(PointerState& p) {
    PointerEventData& d = p.data;
    if (Dropdown* list = p.list.get()) {
        if (p.listIndex >= 0 && list->isExpanded() && list->OptionAt(d.position) == p.listIndex) {
            list->SetValue(p.listIndex);
            list->Hide();
        }
        return;
    }

    Hit hit = Raycast(d.position);
    GameObject* over = hit.gameObject();
    d.pointerEnter = over;
    d.enterEventCamera = hit.camera;

    // Order: pointer up, click, end drag.
    GameObject* pressed = d.pointerPress.get();
    ExecuteEvents::Execute<IPointerUpHandler>(pressed, [&](IPointerUpHandler& h) { h.OnPointerUp(d); });
    GameObject* clickTarget = ExecuteEvents::GetEventHandler<IPointerClickHandler>(over);
    if (pressed && pressed == clickTarget && d.eligibleForClick)
        ExecuteEvents::Execute<IPointerClickHandler>(pressed, [&](IPointerClickHandler& h) { h.OnPointerClick(d); });
    if (d.dragging)
        ExecuteEvents::Execute<IEndDragHandler>(d.pointerDrag.get(), [&](IEndDragHandler& h) { h.OnEndDrag(d); });

    d.dragging = false;
    d.eligibleForClick = false;
    d.pointerPress.reset();
    d.pointerDrag.reset();
}

bool EventSystem::IsPointerOverGameObject(int pointerId) const {
    auto it = pointers_.find(pointerId);
    if (it != pointers_.end()) return it->second.data.pointerEnter || it->second.list;
    // The mouse hovering without a button: ask the canvases directly.
    if (pointerId != Input::kMousePointerId) return false;
    Vector3 m = Input::mousePosition();
    auto list = CollectUiDrawList();
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if (it->kind == UiDrawItem::Kind::Graphic && it->graphic->raycastTarget && it->graphic->Raycast({m.x, m.y}))
            return true;
    return false;
}

const PointerEventData* EventSystem::GetPointerData(int pointerId) const {
    auto it = pointers_.find(pointerId);
    return it == pointers_.end() ? nullptr : &it->second.data;
}

void EventSystem::SetSelectedGameObject(GameObject* object) {
    GameObject* old = selected_.get();
    if (old == object) return;
    selected_ = object;
    // The old selection hears first, so an input field ends its edit before another one begins.
    if (old)
        for (Selectable* s : old->GetComponents<Selectable>()) ExecuteEvents::Guarded(*s, "OnDeselect", [s] { s->OnDeselect(); });
    if (object)
        for (Selectable* s : object->GetComponents<Selectable>()) ExecuteEvents::Guarded(*s, "OnSelect", [s] { s->OnSelect(); });
}

}  // namespace engine
