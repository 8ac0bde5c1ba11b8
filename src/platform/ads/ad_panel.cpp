/*
 * Builds the full-screen advert overlay in code and updates its countdown. Open creates a canvas
 * with a backdrop, title, countdown and close button, and returns a handle holding references to
 * the root and the countdown text. The handle does not decide when the advert ends: a click only
 * runs the supplied callback, and the owner then calls Close or CloseNow.
 */
#include <cmath>

#include "platform/ads/ads_internal.h"
#include "platform/core/engine.h"
#include "platform/core/format.h"
#include "platform/ui/ui.h"

namespace engine::ads::detail {

namespace {

// The unchecked cast requires an object whose transform is a RectTransform; this file passes it
// objects from CreateUiObject.
RectTransform& RectOf(GameObject& o) { return static_cast<RectTransform&>(o.transform()); }

// Anchored to a fraction of the parent on both ends (min = max pins it to a point).
void Place(GameObject& o, Vector2 anchorMin, Vector2 anchorMax, Vector2 pivot, Vector2 position, Vector2 size) {
    RectTransform& r = RectOf(o);
    r.SetAnchorMin(anchorMin);
    r.SetAnchorMax(anchorMax);
    r.SetPivot(pivot);
    r.SetSizeDelta(size);
    r.SetAnchoredPosition(position);
}

Text* AddText(GameObject& o, std::string text, int fontSize) {
    Text* t = o.AddComponent<Text>();
    t->text = std::move(text);
    t->fontSize = fontSize;
    t->alignment = Text::Anchor::MiddleCenter;
    t->color = Color::white();
    // Texts do not catch pointer hits, so the "Close" label does not take the click from the
    // button beneath it.
    t->raycastTarget = false;
    return t;
}

}  // namespace

AdPanel AdPanel::Open(bool rewarded, std::function<void()> onClose) {
    AdPanel panel;
    GameObject* root = CreateUiObject("AdvertPanel");
    // Keeps the overlay alive across a scene change, so an advert is not cut off by a load.
    Engine::Get().DontDestroyOnLoad(root);
    Canvas* canvas = root->AddComponent<Canvas>();
    canvas->sortingOrder = kPanelSortingOrder;
    Transform* parent = &root->transform();

    GameObject* backdrop = CreateUiObject("Backdrop", parent);
    // Anchors at opposite corners with a zero size delta stretch the backdrop over the whole
    // parent.
    Place(*backdrop, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    backdrop->AddComponent<Image>()->color = Color{0.04f, 0.04f, 0.06f, 0.96f};

    GameObject* title = CreateUiObject("Title", parent);
    Place(*title, {0, 1}, {1, 1}, {0.5f, 1}, {0, -40}, {0, 60});
    AddText(*title, rewarded ? "Rewarded advert" : "Advert", 32);

    GameObject* countdown = CreateUiObject("Countdown", parent);
    Place(*countdown, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, -200});
    panel.countdown_ = AddText(*countdown, "", 72);

    GameObject* close = CreateUiObject("Close", parent);
    Place(*close, {1, 1}, {1, 1}, {1, 1}, {-24, -24}, {160, 64});
    close->AddComponent<Image>()->color = Color{0.3f, 0.3f, 0.34f, 1};
    Button* button = close->AddComponent<Button>();
    button->onClick.AddListener(std::move(onClose));
    GameObject* label = CreateUiObject("Label", &close->transform());
    Place(*label, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    AddText(*label, "Close", 28);

    panel.root_ = root;
    return panel;
}

void AdPanel::SetRemaining(double seconds) {
    // Rounds up, so 4.2 seconds shows 5 and the number reaches 0 only at the end. The small
    // subtraction keeps 5.0000005 from showing as 6.
    if (Text* t = countdown_.get()) t->text = Format::Int(static_cast<long long>(std::ceil(seconds - 1e-6)));
}

void AdPanel::SetCompleted(bool rewarded) {
    if (Text* t = countdown_.get()) t->text = rewarded ? "Reward earned" : "";
}

void AdPanel::Close() {
    // Resetting the reference makes a second call do nothing.
    if (GameObject* o = root_.get()) Engine::Get().Destroy(o);
    root_.reset();
}

void AdPanel::CloseNow() {
    // Destroys at once; the AdNetwork destructor uses this while the network is being torn down.
    if (GameObject* o = root_.get()) Engine::Get().DestroyImmediate(o);
    root_.reset();
}

}  // namespace engine::ads::detail
