#include "platform/ui/event_system.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/ui/widgets.h"

namespace engine {
namespace {
EventSystem* g_current = nullptr;
std::function<bool()> g_navigationGate;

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
    Navigate();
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

// ---- keyboard and controller navigation --------------------------------------------------------

void EventSystem::SetNavigationGate(std::function<bool()> gate) { g_navigationGate = std::move(gate); }

bool EventSystem::focusVisible() const {
    const GameObject* o = selected_.get();
    return focusVisible_ && o && o->activeInHierarchy();
}

namespace {
// Where a control shows, in screen pixels.
engine::Rect ScreenRect(const Selectable& s) {
    const auto* rt = s.GetComponent<RectTransform>();
    return rt ? rt->worldRect() : engine::Rect{};
}

// The key or controller direction pressed this frame (not held), one axis at a time.
Vector2 KeyDirection() {
    if (Input::GetKeyDown(KeyCode::UpArrow)) return {0, 1};
    if (Input::GetKeyDown(KeyCode::DownArrow)) return {0, -1};
    if (Input::GetKeyDown(KeyCode::LeftArrow)) return {-1, 0};
    if (Input::GetKeyDown(KeyCode::RightArrow)) return {1, 0};
    return {};
}

Vector2 PadDirection() {
    if (!Input::gamepadConnected()) return {};
    if (Input::GetGamepadButton(GamepadButton::DpadUp)) return {0, 1};
    if (Input::GetGamepadButton(GamepadButton::DpadDown)) return {0, -1};
    if (Input::GetGamepadButton(GamepadButton::DpadLeft)) return {-1, 0};
    if (Input::GetGamepadButton(GamepadButton::DpadRight)) return {1, 0};
    // The stick counts past half way, along its larger axis.
    const float x = Input::GetGamepadAxis(GamepadAxis::LeftX), y = Input::GetGamepadAxis(GamepadAxis::LeftY);
    if (std::max(std::fabs(x), std::fabs(y)) < 0.5f) return {};
    return std::fabs(x) > std::fabs(y) ? Vector2{x > 0 ? 1.f : -1.f, 0} : Vector2{0, y > 0 ? 1.f : -1.f};
}
}  // namespace

std::vector<Selectable*> EventSystem::Reachable() {
    if (targets_.empty())
        for (const UiDrawItem& item : CollectUiDrawList())
            if (item.kind == UiDrawItem::Kind::Graphic) targets_.push_back(Target{item.graphic, item.canvas});
    std::vector<Selectable*> out;
    for (const Target& t : targets_) {
        Graphic* g = t.graphic.get();
        if (!g || !g->raycastTarget) continue;
        Selectable* s = SelectableFor(&g->gameObject());
        if (!s || std::find(out.begin(), out.end(), s) != out.end()) continue;
        if (SelectableFor(Raycast(ScreenRect(*s).center()).gameObject()) == s) out.push_back(s);
    }
    return out;
}

Selectable* EventSystem::Focused(const std::vector<Selectable*>& reachable) const {
    GameObject* o = selected_.get();
    if (!o || !o->activeInHierarchy()) return nullptr;
    for (Selectable* s : reachable)
        if (&s->gameObject() == o) return s;
    return nullptr;
}

void EventSystem::Focus(Selectable* s) {
    SetSelectedGameObject(s ? &s->gameObject() : nullptr);
    focusVisible_ = s != nullptr;
}

void EventSystem::Navigate() {
    const Vector3 mouse = Input::mousePosition();
    if (mouse.x != lastMouse_.x || mouse.y != lastMouse_.y || !pointers_.empty()) focusVisible_ = false;
    lastMouse_ = mouse;

    const Vector2 padDirection = PadDirection();
    const bool padSubmit = Input::gamepadConnected() && Input::GetGamepadButton(GamepadButton::South);
    const bool padCancel = Input::gamepadConnected() && Input::GetGamepadButton(GamepadButton::East);
    Vector2 direction = KeyDirection();
    if (direction == Vector2{} && padDirection != pad_.direction) direction = padDirection;
    // Space is also the drive's handbrake, pressed as a panel comes up at the end of a drive; it
    // presses a control only once the focus shows.
    const bool space = Input::GetKeyDown(KeyCode::Space);
    const bool submit = Input::GetKeyDown(KeyCode::Return) || space || (padSubmit && !pad_.submit);
    const bool cancel = Input::GetKeyDown(KeyCode::Escape) || (padCancel && !pad_.cancel);
    pad_ = PadState{padDirection, padSubmit, padCancel};
    if (direction == Vector2{} && !submit && !cancel) return;
    if (g_navigationGate && !g_navigationGate()) return;
    // An open list is the pointer's until it closes.
    if (Dropdown::Expanded()) return;

    // One raycast per control, once per key press; everything below chooses among these.
    const std::vector<Selectable*> reachable = Reachable();
    if (cancel) {
        for (Selectable* s : reachable)
            if (auto* b = dynamic_cast<Button*>(s); b && b->cancel) {
                focusVisible_ = false;
                b->Click();
                return;
            }
        return;
    }

    Selectable* focused = Focused(reachable);
    // The focus of a control that went (another scene, a closed panel) shows nothing.
    if (!focused) focusVisible_ = false;
    if (submit && !focusVisible_) {
        // With the focus hidden a press only shows it (below), unless there is nothing to choose
        // from (a card with one button).
        if (reachable.size() == 1 && !space) {
            focused = reachable.front();
            focusVisible_ = true;
        }
    }
    if (submit && focusVisible_) {
        if (auto* b = dynamic_cast<Button*>(focused)) b->Click();
        else if (auto* t = dynamic_cast<Toggle*>(focused)) t->SetIsOn(!t->isOn());
        else if (auto* d = dynamic_cast<Dropdown*>(focused); d && !d->options.empty())
            d->SetValue((d->value() + 1) % static_cast<int>(d->options.size()));
        return;
    }

    if (auto* slider = dynamic_cast<Slider*>(focused); slider && focusVisible_ && direction.y == 0 &&
                                                       (slider->direction == Slider::Direction::LeftToRight ||
                                                        slider->direction == Slider::Direction::RightToLeft)) {
        const float step = slider->direction == Slider::Direction::LeftToRight ? direction.x : -direction.x;
        slider->SetNormalizedValue(slider->normalizedValue() + step * 0.1f);
        return;
    }

    if (focused && !focusVisible_) {
        // The focus was hidden by the pointer: the first key shows it where it was.
        Focus(focused);
        return;
    }
    if (!focused) {
        // The first press shows the focus on the control nearest the middle of the screen, one
        // marked to start with if there is one.
        const Vector2 middle{Input::screenWidth() * 0.5f, Input::screenHeight() * 0.5f};
        const bool anyFirst = std::any_of(reachable.begin(), reachable.end(), [](Selectable* s) { return s->firstSelected; });
        Selectable* best = nullptr;
        float bestDistance = 0;
        for (Selectable* s : reachable) {
            if (anyFirst && !s->firstSelected) continue;
            const float d = (ScreenRect(*s).center() - middle).magnitude();
            if (!best || d < bestDistance) best = s, bestDistance = d;
        }
        Focus(best);
        return;
    }
    // The nearest one that way, by the gaps between the controls' edges: the gap ahead, plus
    // twice the gap sideways (none when they overlap across the way), so that in a column of
    // buttons the one just below wins over one further down straight under it.
    const engine::Rect from = ScreenRect(*focused);
    Selectable* best = nullptr;
    float bestScore = 0, bestCentre = 0;
    for (Selectable* s : reachable) {
        if (s == focused) continue;
        const engine::Rect to = ScreenRect(*s);
        const Vector2 d = to.center() - from.center();
        if (d.x * direction.x + d.y * direction.y < 1) continue;
        const bool across = direction.x != 0;
        const float ahead = across ? (direction.x > 0 ? to.x - from.xMax() : from.x - to.xMax())
                                   : (direction.y > 0 ? to.y - from.yMax() : from.y - to.yMax());
        const float sideways = across ? std::max({0.f, to.y - from.yMax(), from.y - to.yMax()})
                                      : std::max({0.f, to.x - from.xMax(), from.x - to.xMax()});
        const float score = std::max(0.f, ahead) + 2 * sideways, centre = d.magnitude();
        if (!best || score < bestScore || (score == bestScore && centre < bestCentre)) best = s, bestScore = score, bestCentre = centre;
    }
    if (best) Focus(best);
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
