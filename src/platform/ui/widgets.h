// Interactive widgets: button, toggle, slider, drop-down, text input and hold button.
//
// A widget reacts to the pointer only while it is interactable (its `interactable` field), its
// own component is enabled and its object is active. Setting a value from code goes through the
// same setter as the pointer: it clamps, and it raises the change event when the value changes
// (setting the value it already has raises nothing; the *WithoutNotify setters never raise).
// Change events pass the new value to bindings that take an argument.
#pragma once

#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/reflect.h"
#include "platform/ui/graphics.h"
#include "platform/ui/pointer_events.h"

namespace engine {

class Selectable : public Component, public IPointerDownHandler, public IPointerUpHandler {
public:
    enum class Transition { None, ColorTint };
    enum class SelectionState { Normal, Pressed, Selected, Disabled };
    // Tints of the target graphic by state, multiplied with its colour.
    struct ColorBlock {
        Color normalColor{1, 1, 1, 1};
        Color pressedColor{0.78431374f, 0.78431374f, 0.78431374f, 1};
        Color selectedColor{0.9607843f, 0.9607843f, 0.9607843f, 1};
        Color disabledColor{0.78431374f, 0.78431374f, 0.78431374f, 0.5019608f};
        float colorMultiplier = 1;
        static void Reflect(Reflector<ColorBlock>& r);
    };

    static void Reflect(Reflector<Selectable>& r);

    bool interactable = true;
    Transition transition = Transition::ColorTint;
    ColorBlock colors;
    // The graphic tinted by state; the graphic on the same object when left empty.
    Ref<Graphic> targetGraphic;
    // The keys' focus starts here (the first navigation key picks the reachable one of these
    // nearest the screen's middle, or any reachable control when none is).
    bool firstSelected = false;

    // interactable, and the component active and enabled.
    bool IsInteractable() const;
    bool isPressed() const { return pressed_; }
    SelectionState currentSelectionState() const;
    Color currentTint() const;

    void OnPointerDown(PointerEventData& eventData) override;
    void OnPointerUp(PointerEventData& eventData) override;
    // The event system's selection moved to or away from this widget.
    virtual void OnSelect() {}
    virtual void OnDeselect() {}

    void Awake() override;
    void OnDisable() override;

protected:
    bool pressed_ = false;
};

class Button : public Selectable, public IPointerClickHandler {
public:
    static void Reflect(Reflector<Button>& r);

    BoundEvent onClick;
    // Pressed by Esc or a controller's east button while reachable (a panel's BACK or CLOSE).
    bool cancel = false;

    // A click as the pointer gives it: raises onClick only while interactable.
    void Click();
    void OnPointerClick(PointerEventData& eventData) override;
};

class Toggle : public Selectable, public IPointerClickHandler {
public:
    static void Reflect(Reflector<Toggle>& r);

    // The check mark, shown (enabled) exactly while the toggle is on.
    Ref<Graphic> graphic;
    BoundEvent onValueChanged;  // passes the new isOn

    bool isOn() const { return isOn_; }
    void SetIsOn(bool value);
    void SetIsOnWithoutNotify(bool value);

    void OnPointerClick(PointerEventData& eventData) override;
    void Awake() override;

private:
    void Set(bool value, bool notify);
    bool isOn_ = true;
};

class Slider : public Selectable, public IDragHandler, public IInitializePotentialDragHandler {
public:
    enum class Direction { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

    static void Reflect(Reflector<Slider>& r);

    float minValue = 0;
    float maxValue = 1;
    bool wholeNumbers = false;
    Direction direction = Direction::LeftToRight;
    // Stretched from the start to the value (its anchors are set); may be empty.
    Ref<RectTransform> fillRect;
    // Anchored at the value; may be empty.
    Ref<RectTransform> handleRect;
    BoundEvent onValueChanged;  // passes the new value

    // Always within minValue…maxValue (whole when wholeNumbers), also after they change.
    float value() const;
    void SetValue(float value);
    void SetValueWithoutNotify(float value);
    float normalizedValue() const;
    void SetNormalizedValue(float value);

    void OnPointerDown(PointerEventData& eventData) override;
    void OnDrag(PointerEventData& eventData) override;
    void OnInitializePotentialDrag(PointerEventData& eventData) override;
    void Awake() override;

private:
    float ClampValue(float v) const;
    void Set(float value, bool notify);
    void UpdateVisuals();
    void SetFromPointer(const PointerEventData& eventData);
    float value_ = 0;
};

class Dropdown : public Selectable, public IPointerClickHandler {
public:
    static void Reflect(Reflector<Dropdown>& r);

    std::vector<std::string> options;
    // Shows the selected option's text; may be empty.
    Ref<Text> captionText;
    BoundEvent onValueChanged;  // passes the new index

    // The selected index, 0…options.size() - 1 (0 without options).
    int value() const { return value_; }
    void SetValue(int value);
    void SetValueWithoutNotify(int value);
    void RefreshShownValue();

    // The option list: opened by a click on the drop-down, closed by choosing an option or by a
    // press anywhere else (which goes nowhere else). One list is open at a time.
    void Show();
    void Hide();
    bool isExpanded() const;
    static Dropdown* Expanded();
    // Option i's row of the open list, stacked under the drop-down in screen pixels.
    Rect OptionScreenRect(int index) const;
    // The option row under a screen point, or -1.
    int OptionAt(Vector2 screenPoint) const;

    void OnPointerClick(PointerEventData& eventData) override;
    void Awake() override;
    void OnDisable() override;

private:
    void Set(int value, bool notify);
    int value_ = 0;
};

class InputField : public Selectable, public IPointerClickHandler {
public:
    enum class LineType { SingleLine, MultiLineNewline };

    static void Reflect(Reflector<InputField>& r);

    int characterLimit = 0;  // code points; 0 = no limit
    LineType lineType = LineType::SingleLine;
    // Shows the text; may be empty.
    Ref<Text> textComponent;
    // Shown (enabled) while the text is empty; may be empty.
    Ref<Graphic> placeholder;
    BoundEvent onValueChanged;  // passes the new text
    BoundEvent onEndEdit;       // passes the text when editing ends

    const std::string& text() const { return text_; }
    void SetText(const std::string& value);
    void SetTextWithoutNotify(const std::string& value);
    bool isFocused() const { return focused_; }
    // A click focuses the field; typed text (Input::inputString), Backspace and Return edit it;
    // Return (single line) or a press elsewhere ends the edit.
    void ActivateInputField();
    void DeactivateInputField();

    void OnPointerClick(PointerEventData& eventData) override;
    void OnDeselect() override;
    void Awake() override;
    void Update() override;
    void OnDisable() override;

private:
    void Set(std::string value, bool notify);
    void Refresh();
    std::string text_;
    bool focused_ = false;
};

// A button held down rather than clicked (throttle, brake, steering arrows): onPress when the
// pointer goes down on it, onHold once every frame while it stays down (in Update), onRelease when
// that pointer lifts, wherever it is then. A held button that is disabled or deactivated releases,
// so a control can never stay stuck on.
class HoldButton : public Selectable {
public:
    static void Reflect(Reflector<HoldButton>& r);

    BoundEvent onPress;
    BoundEvent onHold;
    BoundEvent onRelease;

    bool isHeld() const { return held_; }

    void OnPointerDown(PointerEventData& eventData) override;
    void OnPointerUp(PointerEventData& eventData) override;
    void Update() override;
    void OnDisable() override;

private:
    void Release();
    bool held_ = false;
    int pointerId_ = 0;
};

// Deactivates its object when it wakes where quitting leaves the player nowhere
// (Application::canQuit false: a page in the browser), so a quit button is simply not there.
class HiddenWithoutQuit : public Component {
public:
    static void Reflect(Reflector<HiddenWithoutQuit>&) {}
    void Awake() override;
};

// The same for a window-size setting where the game does not size its window (the browser).
class HiddenWithoutWindowSize : public Component {
public:
    static void Reflect(Reflector<HiddenWithoutWindowSize>&) {}
    void Awake() override;
};

}  // namespace engine
