/*
 * Turns pointer, selection and keyboard input into widget values, visuals and bound events. Value
 * changes funnel through each widget's private Set, which normalises the value, stores it, updates
 * the visuals and raises the change event last, so a listener reading the widget sees the new
 * state. Selectable keeps the pressed state and hooks up the tinted graphic; overrides of its
 * Awake, pointer and OnDisable methods call the base version first to keep that working. The open
 * drop-down is state shared by all drop-downs.
 */
#include "platform/ui/widgets.h"

#include <cmath>

#include "platform/core/application.h"
#include "platform/core/game_object.h"
#include "platform/input/input.h"
#include "platform/ui/event_system.h"

namespace engine {
namespace {

// The dropdown whose list is open; at most one.
Ref<Dropdown>& ExpandedDropdown() {
    static Ref<Dropdown> open;
    return open;
}

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx). "é" is C3 A9: C3 counts, A9
// does not, so two bytes give 1.
size_t CodePointCount(const std::string& s) {
    size_t n = 0;
    for (unsigned char ch : s) n += (ch & 0xC0) != 0x80;
    return n;
}

// Strips trailing continuation bytes up to and including their lead byte, so no partial character
// is left: "aé" (61 C3 A9) loses A9, then C3. An empty string stays empty.
void PopLastCodePoint(std::string& s) {
    while (!s.empty()) {
        unsigned char ch = static_cast<unsigned char>(s.back());
        s.pop_back();
        if ((ch & 0xC0) != 0x80) break;
    }
}

}  // namespace

// ---- Selectable ------------------------------------------------------------------------------

bool Selectable::IsInteractable() const { return interactable && isActiveAndEnabled() && !isDestroyed(); }

// The order sets the priority: disabled hides pressed, and pressed hides selected.
Selectable::SelectionState Selectable::currentSelectionState() const {
    if (!IsInteractable()) return SelectionState::Disabled;
    if (pressed_) return SelectionState::Pressed;
    EventSystem* es = EventSystem::current();
    if (es && es->currentSelectedGameObject() == &gameObject()) return SelectionState::Selected;
    return SelectionState::Normal;
}

Color Selectable::currentTint() const {
    if (transition == Transition::None) return Color::white();
    Color c = colors.normalColor;
    switch (currentSelectionState()) {
        case SelectionState::Pressed: c = colors.pressedColor; break;
        case SelectionState::Selected: c = colors.selectedColor; break;
        case SelectionState::Disabled: c = colors.disabledColor; break;
        case SelectionState::Normal: break;
    }
    return c * colors.colorMultiplier;
}

void Selectable::OnPointerDown(PointerEventData&) {
    if (IsInteractable()) pressed_ = true;
}
// Not gated by IsInteractable, so a widget made non-interactable in mid-press still lets go.
void Selectable::OnPointerUp(PointerEventData&) { pressed_ = false; }

void Selectable::Awake() {
    if (!targetGraphic) targetGraphic = GetComponent<Graphic>();
    // If two widgets name the same graphic, the one that wakes last supplies its tint.
    if (Graphic* g = targetGraphic.get()) g->tintSource_ = this;
}

void Selectable::OnDisable() { pressed_ = false; }

// ---- Button ----------------------------------------------------------------------------------

void Button::Click() {
    if (!IsInteractable()) return;
    onClick.Invoke();
}

void Button::OnPointerClick(PointerEventData&) { Click(); }

// ---- Toggle ----------------------------------------------------------------------------------

void Toggle::Set(bool value, bool notify) {
    // Also ends loops in which a listener sets the same value back.
    if (isOn_ == value) return;
    isOn_ = value;
    if (Graphic* g = graphic.get()) g->SetEnabled(isOn_);
    if (notify) onValueChanged.Invoke(isOn_);
}
void Toggle::SetIsOn(bool value) { Set(value, true); }
void Toggle::SetIsOnWithoutNotify(bool value) { Set(value, false); }

void Toggle::OnPointerClick(PointerEventData&) {
    if (IsInteractable()) SetIsOn(!isOn_);
}

void Toggle::Awake() {
    Selectable::Awake();
    // Set touches the check mark only on a change, so the starting state has to be applied here.
    if (Graphic* g = graphic.get()) g->SetEnabled(isOn_);
}

// ---- Slider ----------------------------------------------------------------------------------

float Slider::ClampValue(float v) const {
    // The limits may be given in reverse: minValue 10 and maxValue 0 clamp to 0…10.
    float lo = Mathf::Min(minValue, maxValue), hi = Mathf::Max(minValue, maxValue);
    v = Mathf::Clamp(v, lo, hi);
    if (wholeNumbers) v = Mathf::Round(v);
    return v;
}

// Clamped on reading because the limits and wholeNumbers are public fields that can change after
// value_ was stored.
float Slider::value() const { return ClampValue(value_); }

void Slider::Set(float v, bool notify) {
    if (std::isnan(v)) return;  // a NaN would poison every later read
    float clamped = ClampValue(v);
    // Read through value(), so the comparison is with what callers saw. With value_ 8 and maxValue
    // since lowered to 5, setting 5 stores 5 but raises nothing. The visuals are updated either
    // way, as the limits may have moved.
    float before = value();
    value_ = clamped;
    UpdateVisuals();
    if (clamped != before && notify) onValueChanged.Invoke(static_cast<double>(clamped));
}
void Slider::SetValue(float v) { Set(v, true); }
void Slider::SetValueWithoutNotify(float v) { Set(v, false); }

float Slider::normalizedValue() const {
    // Equal limits leave no range to divide by.
    if (minValue == maxValue) return 0;
    return Mathf::InverseLerp(minValue, maxValue, value());
}
void Slider::SetNormalizedValue(float v) { SetValue(Mathf::Lerp(minValue, maxValue, v)); }

// Moves only the anchors along the slider's axis; the others are read and written back unchanged.
// At n = 0.3 the fill spans 0…0.3 with the handle at 0.3; reversed, the fill spans 0.7…1 with the
// handle at 0.7.
void Slider::UpdateVisuals() {
    float n = normalizedValue();
    bool vertical = direction == Direction::BottomToTop || direction == Direction::TopToBottom;
    bool reversed = direction == Direction::RightToLeft || direction == Direction::TopToBottom;
    int axis = vertical ? 1 : 0;
    auto set = [](Vector2& v, int a, float x) { (a == 0 ? v.x : v.y) = x; };
    if (RectTransform* fill = fillRect.get()) {
        Vector2 lo = fill->anchorMin(), hi = fill->anchorMax();
        set(lo, axis, reversed ? 1 - n : 0);
        set(hi, axis, reversed ? 1 : n);
        fill->SetAnchorMin(lo);
        fill->SetAnchorMax(hi);
    }
    if (RectTransform* handle = handleRect.get()) {
        Vector2 lo = handle->anchorMin(), hi = handle->anchorMax();
        float at = reversed ? 1 - n : n;
        set(lo, axis, at);
        set(hi, axis, at);
        handle->SetAnchorMin(lo);
        handle->SetAnchorMax(hi);
    }
}

// Maps the pointer to a fraction of the slider's own rect. With x from -100 to 100, a local x of
// 50 gives 0.75, or 0.25 when reversed. Without a RectTransform or a local point, the value stays
// as it is.
void Slider::SetFromPointer(const PointerEventData& e) {
    auto* rt = dynamic_cast<RectTransform*>(&transform());
    Vector2 local;
    if (!rt || !RectTransformUtility::ScreenPointToLocalPointInRectangle(*rt, e.position, e.pressEventCamera.get(), local))
        return;
    Rect r = rt->rect();
    bool vertical = direction == Direction::BottomToTop || direction == Direction::TopToBottom;
    bool reversed = direction == Direction::RightToLeft || direction == Direction::TopToBottom;
    float n = vertical ? Mathf::InverseLerp(r.yMin(), r.yMax(), local.y) : Mathf::InverseLerp(r.xMin(), r.xMax(), local.x);
    SetNormalizedValue(reversed ? 1 - n : n);
}

void Slider::OnPointerDown(PointerEventData& e) {
    Selectable::OnPointerDown(e);
    // The value jumps to the pressed point at once, without waiting for a drag.
    if (IsInteractable()) SetFromPointer(e);
}
void Slider::OnDrag(PointerEventData& e) {
    if (IsInteractable()) SetFromPointer(e);
}
void Slider::OnInitializePotentialDrag(PointerEventData& e) { e.useDragThreshold = false; }

void Slider::Awake() {
    Selectable::Awake();
    // Set refuses NaN, but the starting value has not passed through it. No event is raised here.
    value_ = ClampValue(std::isnan(value_) ? minValue : value_);
    UpdateVisuals();
}

// ---- Dropdown --------------------------------------------------------------------------------

void Dropdown::Set(int v, bool notify) {
    // Three options turn 7 into 2 and -1 into 0. Without options the upper bound would be -1,
    // hence the separate case.
    int clamped = options.empty() ? 0 : Mathf::Clamp(v, 0, static_cast<int>(options.size()) - 1);
    if (clamped == value_) {
        // The option texts may have changed under the same index.
        RefreshShownValue();
        return;
    }
    value_ = clamped;
    RefreshShownValue();
    if (notify) onValueChanged.Invoke(static_cast<long long>(value_));
}
void Dropdown::SetValue(int v) { Set(v, true); }
void Dropdown::SetValueWithoutNotify(int v) { Set(v, false); }

// options can shrink without value_ following; the caption is then blank rather than read past the
// end.
void Dropdown::RefreshShownValue() {
    if (Text* t = captionText.get())
        t->text = value_ >= 0 && value_ < static_cast<int>(options.size()) ? options[value_] : std::string();
}

void Dropdown::Show() {
    if (!IsInteractable() || options.empty()) return;
    // Replaces whichever drop-down was open, which closes that one.
    ExpandedDropdown() = this;
}
void Dropdown::Hide() {
    // The check matters because OnDisable calls Hide: disabling a closed drop-down must not close
    // another's list.
    if (ExpandedDropdown().get() == this) ExpandedDropdown().reset();
}
bool Dropdown::isExpanded() const { return ExpandedDropdown().get() == this; }

Dropdown* Dropdown::Expanded() {
    Dropdown* d = ExpandedDropdown().get();
    // Drops a reference to a drop-down that can no longer be used, so callers get a live one or
    // null.
    if (d && (!d->isActiveAndEnabled() || d->isDestroyed())) {
        ExpandedDropdown().reset();
        return nullptr;
    }
    return d;
}

Rect Dropdown::OptionScreenRect(int index) const {
    auto* rt = dynamic_cast<RectTransform*>(&transform());
    if (!rt) return {};
    Rect own = rt->worldRect();
    // With the drop-down at y 100 and height 30, row 0 is at y 70 and row 1 at y 40.
    return Rect{own.x, own.y - own.height * static_cast<float>(index + 1), own.width, own.height};
}

// Goes by geometry alone, whether or not the list is open. Edges are inclusive, so a point on the
// border of two rows belongs to the upper one, which is tested first.
int Dropdown::OptionAt(Vector2 p) const {
    for (int i = 0; i < static_cast<int>(options.size()); ++i) {
        Rect r = OptionScreenRect(i);
        if (p.x >= r.xMin() && p.x <= r.xMax() && p.y >= r.yMin() && p.y <= r.yMax()) return i;
    }
    return -1;
}

void Dropdown::OnPointerClick(PointerEventData&) {
    if (!IsInteractable()) return;
    if (isExpanded()) Hide();
    else Show();
}

void Dropdown::Awake() {
    Selectable::Awake();
    value_ = options.empty() ? 0 : Mathf::Clamp(value_, 0, static_cast<int>(options.size()) - 1);
    RefreshShownValue();
}

void Dropdown::OnDisable() {
    Selectable::OnDisable();
    Hide();
}

// ---- InputField ------------------------------------------------------------------------------

void InputField::Set(std::string v, bool notify) {
    // Line breaks go before the limit is applied, so they use up none of it: "a\nb" with a limit
    // of 2 stays "ab".
    if (lineType == LineType::SingleLine) std::erase_if(v, [](char c) { return c == '\n' || c == '\r'; });
    while (characterLimit > 0 && CodePointCount(v) > static_cast<size_t>(characterLimit)) PopLastCodePoint(v);
    // Compared after trimming: typing "d" after "abc" with a limit of 3 gives "abc" again and
    // raises nothing.
    if (v == text_) return;
    text_ = std::move(v);
    Refresh();
    if (notify) onValueChanged.Invoke(text_);
}
void InputField::SetText(const std::string& v) { Set(v, true); }
void InputField::SetTextWithoutNotify(const std::string& v) { Set(v, false); }

void InputField::Refresh() {
    if (Text* t = textComponent.get()) t->text = text_;
    if (Graphic* p = placeholder.get()) p->SetEnabled(text_.empty());
}

void InputField::ActivateInputField() {
    if (!IsInteractable()) return;
    focused_ = true;
}

// Return, deselection and disabling can all end the same edit. The guard, with the flag cleared
// before the event, keeps onEndEdit to one call per edit, even if a listener leads back here.
void InputField::DeactivateInputField() {
    if (!focused_) return;
    focused_ = false;
    onEndEdit.Invoke(text_);
}

void InputField::OnPointerClick(PointerEventData&) { ActivateInputField(); }
void InputField::OnDeselect() { DeactivateInputField(); }

void InputField::Awake() {
    Selectable::Awake();
    Refresh();
}

// Collects the frame's input in a copy and sets it once, so several typed characters raise a
// single change event.
void InputField::Update() {
    if (!focused_) return;
    if (!IsInteractable()) {
        DeactivateInputField();
        return;
    }
    std::string next = text_;
    // The cast keeps UTF-8 bytes from 0x80 up, which would be negative where char is signed.
    for (char c : Input::inputString())
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) next.push_back(c);  // no control characters
    // Applied after the typed text, so it removes the newest character.
    if (Input::GetKeyDown(KeyCode::Backspace)) PopLastCodePoint(next);
    bool submit = false;
    if (Input::GetKeyDown(KeyCode::Return)) {
        if (lineType == LineType::MultiLineNewline) next.push_back('\n');
        else submit = true;
    }
    SetText(next);
    // Ends the edit after SetText, so onEndEdit passes the final text.
    if (submit) DeactivateInputField();
}

void InputField::OnDisable() {
    Selectable::OnDisable();
    DeactivateInputField();
}

// ---- HoldButton ------------------------------------------------------------------------------

void HoldButton::OnPointerDown(PointerEventData& e) {
    Selectable::OnPointerDown(e);
    // A second finger on a held button is ignored, and pointerId_ stays with the first.
    if (!IsInteractable() || held_) return;
    held_ = true;
    pointerId_ = e.pointerId;
    onPress.Invoke();
}

void HoldButton::OnPointerUp(PointerEventData& e) {
    Selectable::OnPointerUp(e);
    // Needs no IsInteractable check: a press that raised onPress must still get its onRelease.
    if (held_ && e.pointerId == pointerId_) Release();
}

void HoldButton::Release() {
    // Cleared before the event, so a listener that disables the button does not cause a second
    // release through OnDisable.
    held_ = false;
    onRelease.Invoke();
}

void HoldButton::Update() {
    if (held_) onHold.Invoke();
}

void HoldButton::OnDisable() {
    Selectable::OnDisable();
    if (held_) Release();
}

void HiddenWithoutQuit::Awake() {
    // Checked once, on waking; nothing here activates the object again.
    if (!Application::canQuit()) gameObject().SetActive(false);
}

void HiddenWithoutWindowSize::Awake() {
    if (!Application::canResizeWindow()) gameObject().SetActive(false);
}

}  // namespace engine
