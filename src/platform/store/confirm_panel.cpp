/*
 * Builds the dialog that asks the player to confirm a purchase, out of ordinary interface objects
 * under a canvas of its own. Open creates a dimmed backdrop and a box with the title, the price
 * and two buttons, which report true or false through one shared callback. A click does not close
 * the panel by itself: whoever receives the answer calls Close.
 */
#include "platform/core/engine.h"
#include "platform/store/store_internal.h"
#include "platform/ui/ui.h"

namespace engine::store::detail {

namespace {

// The object must have a RectTransform, as the cast is unchecked. With equal anchors `size` is the
// actual size; with anchors 0 to 1 it is added to the parent's, so zero fills the parent.
void Place(GameObject& o, Vector2 anchorMin, Vector2 anchorMax, Vector2 position, Vector2 size) {
    auto& r = static_cast<RectTransform&>(o.transform());
    r.SetAnchorMin(anchorMin);
    r.SetAnchorMax(anchorMax);
    r.SetPivot({0.5f, 0.5f});
    r.SetSizeDelta(size);
    r.SetAnchoredPosition(position);
}

void AddText(GameObject& o, std::string text, int fontSize, Color colour) {
    Text* t = o.AddComponent<Text>();
    t->text = std::move(text);
    t->fontSize = fontSize;
    t->alignment = Text::Anchor::MiddleCenter;
    t->color = colour;
    // The label covers its whole button and must not take the clicks meant for it.
    t->raycastTarget = false;
}

void AddButton(Transform* parent, const char* name, const char* caption, float x, Color colour, std::function<void()> onClick) {
    GameObject* o = CreateUiObject(name, parent);
    // Anchored to the box's bottom centre: x of -120 and 120 with width 200 leaves a gap of 40
    // between the two buttons.
    Place(*o, {0.5f, 0}, {0.5f, 0}, {x, 56}, {200, 64});
    o->AddComponent<Image>()->color = colour;
    o->AddComponent<Button>()->onClick.AddListener(std::move(onClick));
    GameObject* label = CreateUiObject("Label", &o->transform());
    Place(*label, {0, 0}, {1, 1}, {0, 0}, {0, 0});
    AddText(*label, caption, 28, Color::white());
}

}  // namespace

ConfirmPanel ConfirmPanel::Open(const std::string& title, const std::string& price, std::function<void(bool)> onAnswer) {
    ConfirmPanel panel;
    GameObject* root = CreateUiObject("PurchasePanel");
    // Keeps the question on screen when a scene change happens while it is open.
    Engine::Get().DontDestroyOnLoad(root);
    root->AddComponent<Canvas>()->sortingOrder = kPanelSortingOrder;
    Transform* parent = &root->transform();

    GameObject* backdrop = CreateUiObject("Backdrop", parent);
    Place(*backdrop, {0, 0}, {1, 1}, {0, 0}, {0, 0});
    backdrop->AddComponent<Image>()->color = Color{0, 0, 0, 0.6f};

    GameObject* box = CreateUiObject("Box", parent);
    Place(*box, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {560, 320});
    box->AddComponent<Image>()->color = Color{0.12f, 0.13f, 0.17f, 1};
    Transform* inBox = &box->transform();

    GameObject* heading = CreateUiObject("Heading", inBox);
    Place(*heading, {0.5f, 1}, {0.5f, 1}, {0, -40}, {520, 40});
    AddText(*heading, "Confirm your purchase", 24, Color{0.75f, 0.78f, 0.85f, 1});

    GameObject* name = CreateUiObject("Title", inBox);
    Place(*name, {0.5f, 1}, {0.5f, 1}, {0, -100}, {520, 50});
    AddText(*name, title, 34, Color::white());

    GameObject* cost = CreateUiObject("Price", inBox);
    Place(*cost, {0.5f, 1}, {0.5f, 1}, {0, -160}, {520, 50});
    AddText(*cost, price, 38, Color{1, 0.8f, 0.15f, 1});

    // Both click handlers own the callback jointly, so it lives as long as either button.
    auto answer = std::make_shared<std::function<void(bool)>>(std::move(onAnswer));
    AddButton(inBox, "Buy", "Buy", -120, Color{0.2f, 0.7f, 0.3f, 1}, [answer] { (*answer)(true); });
    AddButton(inBox, "Cancel", "Cancel", 120, Color{0.35f, 0.38f, 0.42f, 1}, [answer] { (*answer)(false); });

    panel.root_ = root;
    return panel;
}

void ConfirmPanel::Close() {
    // This runs inside a click on one of the panel's own buttons, so the button must not be
    // destroyed on the spot as CloseNow would do.
    if (GameObject* o = root_.get()) Engine::Get().Destroy(o);
    root_.reset();
}

void ConfirmPanel::CloseNow() {
    if (GameObject* o = root_.get()) Engine::Get().DestroyImmediate(o);
    root_.reset();
}

}  // namespace engine::store::detail
