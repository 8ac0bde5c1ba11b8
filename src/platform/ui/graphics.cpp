/*
 * Sizes root canvases to the window and flattens their live graphics into one list, drawn from
 * bottom to top. Canvases register as they wake; the layout pass and the draw-list pass both walk
 * that registry, dropping destroyed entries first. EventSystem lays out before it collects the
 * list, then searches its graphics from the end, so the hit order follows the drawing order.
 * Nested canvases take their size from no window pass here: they matter as sorting groups and as
 * steps on the way up to the root canvas.
 */
#include "platform/ui/graphics.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/input/input.h"
#include "platform/ui/event_system.h"
#include "platform/ui/widgets.h"

namespace engine {
namespace {

// Every canvas that has woken in this run; dead entries are dropped as the list is walked.
std::vector<Ref<Canvas>>& CanvasRegistry() {
    static std::vector<Ref<Canvas>> canvases;
    return canvases;
}

Canvas* EnabledCanvasOn(const GameObject& o) {
    for (Canvas* c : o.GetComponents<Canvas>())
        if (c->enabled()) return c;
    return nullptr;
}

// Sibling indices from the scene root down, so that canvases on different roots sort in
// hierarchy order.
std::vector<int> HierarchyKey(const GameObject& o) {
    // The second child of the third root gets {2, 1}. Vectors compare element by element with a
    // prefix first, so it sorts after {2} and before {3}.
    std::vector<int> key;
    for (const GameObject* cur = &o; cur; cur = cur->parent()) {
        int index = 0;
        if (const GameObject* p = cur->parent()) {
            auto& list = p->children();
            for (size_t i = 0; i < list.size(); ++i)
                if (list[i].get() == cur) index = static_cast<int>(i);
        } else if (Engine* e = Engine::TryGet()) {
            auto& list = e->roots();
            for (size_t i = 0; i < list.size(); ++i)
                if (list[i].get() == cur) index = static_cast<int>(i);
        }
        key.push_back(index);
    }
    // Collected from the object upwards; the root's index has to be compared first.
    std::reverse(key.begin(), key.end());
    return key;
}

}  // namespace

// ---- CanvasScaler ----------------------------------------------------------------------------

float CanvasScaler::ComputeScaleFactor(int screenWidth, int screenHeight) const {
    // The result must stay above zero, because UpdateScreenLayout divides the window size by it.
    if (uiScaleMode == ScaleMode::ConstantPixelSize) return scaleFactor > 0 ? scaleFactor : 1.0f;
    if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || screenWidth <= 0 || screenHeight <= 0) return 1.0f;
    float w = static_cast<float>(screenWidth) / referenceResolution.x;
    float h = static_cast<float>(screenHeight) / referenceResolution.y;
    switch (screenMatchMode) {
        // A 1600x900 window against an 800x600 reference gives w = 2 and h = 1.5. Expand takes
        // 1.5, leaving a canvas of about 1067x600 that holds the whole reference; Shrink takes 2,
        // leaving 800x450 that stays within it.
        case ScreenMatchMode::Expand: return Mathf::Min(w, h);
        case ScreenMatchMode::Shrink: return Mathf::Max(w, h);
        case ScreenMatchMode::MatchWidthOrHeight:
        default: {
            // Blending in log space treats doubling and halving alike.
            float blended = Mathf::LerpUnclamped(std::log2(w), std::log2(h), Mathf::Clamp01(matchWidthOrHeight));
            // With w = 2, h = 0.5 and an even match, the logs 1 and -1 blend to 0 and the scale is
            // 1; a plain average would give 1.25.
            return std::exp2(blended);
        }
    }
}

// ---- Canvas ----------------------------------------------------------------------------------

bool Canvas::isRootCanvas() const {
    for (const GameObject* o = gameObject().parent(); o; o = o->parent())
        if (EnabledCanvasOn(*o)) return false;
    return true;
}

// Keeps overwriting on the way up, so the outermost enabled canvas wins; with none above, it is
// this one.
Canvas* Canvas::rootCanvas() {
    Canvas* root = this;
    for (const GameObject* o = gameObject().parent(); o; o = o->parent())
        if (Canvas* c = EnabledCanvasOn(*o)) root = c;
    return root;
}

// A canvas that starts no sorting group inherits the order of the nearest enabled canvas above,
// recursively. Its own sortingOrder then counts only when there is no such canvas.
int Canvas::renderOrder() const {
    if (startsSortingGroup()) return sortingOrder;
    for (const GameObject* o = gameObject().parent(); o; o = o->parent())
        if (Canvas* c = EnabledCanvasOn(*o)) return c->renderOrder();
    return sortingOrder;
}

Component* Canvas::eventCamera() const {
    return renderMode == RenderMode::ScreenSpaceCamera ? worldCamera.get() : nullptr;
}

void Canvas::UpdateScreenLayout(int screenWidth, int screenHeight) {
    if (!isRootCanvas()) return;
    auto* rt = dynamic_cast<RectTransform*>(&transform());
    if (!rt) return;
    const CanvasScaler* scaler = GetComponent<CanvasScaler>();
    float scale = scaler && scaler->enabled() ? scaler->ComputeScaleFactor(screenWidth, screenHeight) : 1.0f;
    scaleFactor_ = scale;
    // At scale 1.5 a 1920x1080 window gives a 1280x720 rect, which the local scale below stretches
    // back over the full window.
    Vector2 size{screenWidth / scale, screenHeight / scale};
    Vector3 center(screenWidth * 0.5f, screenHeight * 0.5f, 0);
    // Each setter relayouts the whole tree, so only what changed is set.
    if (rt->anchorMin() != Vector2{0.5f, 0.5f}) rt->SetAnchorMin({0.5f, 0.5f});
    if (rt->anchorMax() != Vector2{0.5f, 0.5f}) rt->SetAnchorMax({0.5f, 0.5f});
    if (rt->pivot() != Vector2{0.5f, 0.5f}) rt->SetPivot({0.5f, 0.5f});
    rt->SetSizeDelta(size);
    if (rt->localScale() != Vector3(scale, scale, scale)) rt->SetLocalScale(Vector3(scale, scale, scale));
    // With the pivot in the middle, the position is the rect's centre, so the canvas spans 0 to
    // the window size and its world units are pixels.
    if (rt->position() != center) rt->SetPosition(center);
    if (rt->rotation() != Quaternion::identity()) rt->SetRotation(Quaternion::identity());
}

void Canvas::Awake() {
    CanvasRegistry().push_back(this);
}

void Canvas::OnEnable() {
    // Laid out at once, so rectangles read right before the first frame.
    UpdateScreenLayout(Input::screenWidth(), Input::screenHeight());
}

// ---- Graphic, Image, Text --------------------------------------------------------------------

Color Graphic::drawColor() const {
    // The link is checked from both ends: a selectable that now targets another graphic no longer
    // tints this one.
    Selectable* s = tintSource_.get();
    if (s && s->targetGraphic.get() == this) return color * s->currentTint();
    return color;
}

RectTransform* Graphic::rectTransform() const { return dynamic_cast<RectTransform*>(&transform()); }

Canvas* Graphic::canvas() const {
    for (const GameObject* o = &gameObject(); o; o = o->parent())
        if (Canvas* c = EnabledCanvasOn(*o)) return c;
    return nullptr;
}

// The camera comes from the root canvas, whatever a nested canvas has set. A graphic outside any
// enabled canvas can't be hit.
bool Graphic::Raycast(Vector2 screenPoint) const {
    RectTransform* rt = rectTransform();
    Canvas* c = canvas();
    if (!rt || !c) return false;
    return RectTransformUtility::RectangleContainsScreenPoint(*rt, screenPoint, c->rootCanvas()->eventCamera());
}

// NaN is caught first because comparisons with it are false, so clamping can't be relied on to
// remove it.
void Image::SetFillAmount(float value) { fillAmount_ = std::isnan(value) ? 0.0f : Mathf::Clamp01(value); }

Rect Image::FilledLocalRect() const {
    RectTransform* rt = rectTransform();
    Rect r = rt ? rt->rect() : Rect{};
    if (type != Type::Filled) return r;
    if (fillMethod == FillMethod::Horizontal) {
        float w = r.width * fillAmount_;
        // For x = -100, width 200 and fill 0.25, w is 50: origin 1 keeps the right end, from 50 to
        // 100, and other origins keep -100 to -50.
        return Rect{fillOrigin == 1 ? r.xMax() - w : r.x, r.y, w, r.height};
    }
    if (fillMethod == FillMethod::Vertical) {
        float h = r.height * fillAmount_;
        return Rect{r.x, fillOrigin == 1 ? r.yMax() - h : r.y, r.width, h};
    }
    return r;
}

// The views point into `text` and are invalid once it changes. Empty text gives one empty line,
// and a trailing newline adds an empty last line.
std::vector<std::string_view> Text::lines() const {
    std::vector<std::string_view> out;
    std::string_view rest = text;
    for (;;) {
        size_t nl = rest.find('\n');
        out.push_back(rest.substr(0, nl));
        if (nl == std::string_view::npos) break;
        rest.remove_prefix(nl + 1);
    }
    return out;
}

void LayOutCanvases(int screenWidth, int screenHeight) {
    auto& registry = CanvasRegistry();
    std::erase_if(registry, [](const Ref<Canvas>& c) { return !c; });
    // By index over a count taken now: a layout change may wake objects that add canvases.
    const size_t count = registry.size();
    for (size_t i = 0; i < count; ++i) {
        // Fetched afresh by index, since a canvas added meanwhile can reallocate the registry, and
        // checked again since layout may have destroyed this one.
        Canvas* c = registry[i].get();
        if (c && c->isActiveAndEnabled() && !c->isDestroyed()) c->UpdateScreenLayout(screenWidth, screenHeight);
    }
}

// ---- draw list -------------------------------------------------------------------------------

std::vector<UiDrawItem> CollectUiDrawList() {
    auto& registry = CanvasRegistry();
    std::erase_if(registry, [](const Ref<Canvas>& c) { return !c; });

    std::vector<std::pair<std::vector<int>, Canvas*>> roots;
    for (auto& ref : registry) {
        Canvas* c = ref.get();
        if (c->isActiveAndEnabled() && !c->isDestroyed() && c->isRootCanvas()) roots.emplace_back(HierarchyKey(c->gameObject()), c);
    }
    std::sort(roots.begin(), roots.end(), [](auto& a, auto& b) { return a.first < b.first; });

    struct Group {
        Canvas* canvas;
        int order;
        std::vector<UiDrawItem> items;
    };
    std::vector<Group> groups;
    // `group` is an index because push_back may move the groups, and is passed by value so that a
    // nested group ends with its subtree and later siblings return to the outer one.
    auto walk = [&](auto& self, GameObject& o, size_t group) -> void {
        if (!o.activeInHierarchy() || o.isDestroyed()) return;
        Canvas* c = EnabledCanvasOn(o);
        // A root canvas already has its group when the walk begins; the second test keeps it from
        // opening another.
        if (c && c->startsSortingGroup() && groups[group].canvas != c) {
            groups.push_back(Group{c, c->renderOrder(), {}});
            group = groups.size() - 1;
        }
        // An object's own graphics go in before its children's, so children draw over their
        // parent.
        for (auto& comp : o.components()) {
            auto* g = dynamic_cast<Graphic*>(comp.get());
            if (g && g->isActiveAndEnabled() && !g->isDestroyed() && g->rectTransform())
                groups[group].items.push_back(UiDrawItem{UiDrawItem::Kind::Graphic, g, nullptr, groups[group].canvas, {}});
        }
        for (auto& child : o.children()) self(self, *child, group);
    };
    for (auto& [key, canvas] : roots) {
        groups.push_back(Group{canvas, canvas->renderOrder(), {}});
        walk(walk, canvas->gameObject(), groups.size() - 1);
    }
    // Stability keeps hierarchy order among equal orders. If A, B and C are siblings and B starts
    // a group of the same order, the result is A, C, B.
    std::stable_sort(groups.begin(), groups.end(), [](const Group& a, const Group& b) { return a.order < b.order; });

    std::vector<UiDrawItem> out;
    for (auto& g : groups) out.insert(out.end(), g.items.begin(), g.items.end());
    // Appended after the sort, so an open list covers every canvas whatever its order.
    if (Dropdown* d = Dropdown::Expanded()) {
        Graphic* any = d->GetComponent<Graphic>();
        out.push_back(UiDrawItem{UiDrawItem::Kind::DropdownList, nullptr, d, any ? any->canvas() : nullptr, {}});
    }
    // focusVisible() is true only with a live selection, so the selected object needs no null
    // check here.
    if (const EventSystem* events = EventSystem::current(); events && events->focusVisible())
        if (const auto* rt = events->currentSelectedGameObject()->GetComponent<RectTransform>())
            out.push_back(UiDrawItem{UiDrawItem::Kind::FocusFrame, nullptr, nullptr, nullptr, rt->worldRect()});
    return out;
}

}  // namespace engine
