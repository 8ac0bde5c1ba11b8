/*
 * Connects the interface classes to the names used in scene data. The enum tables give enumerators
 * their spellings, the Reflect functions tie keys to members and method names to functions, and
 * RegisterUiTypes gives the component classes their type names. RegisterUiAssetLoaders adds the
 * loader that makes a Sprite from an image path. CreateUiObject is the route for code: it builds
 * an object with a RectTransform, hands it to the engine and places it under a parent.
 */
#include <filesystem>
#include <stdexcept>

#include "platform/core/assets.h"
#include "platform/core/engine.h"
#include "platform/core/reflect.h"
#include "platform/core/routine.h"  // Reflector::Base needs Routine complete
#include "platform/core/scene.h"
#include "platform/ui/ui.h"

// In these tables the string is the outward name and the enumerator the C++ one. Changing a string
// changes what data must say, while renaming an enumerator does not. A new enumerator needs its
// own pair here to have a name.
ENGINE_ENUM(engine::CanvasScaler::ScaleMode, {"ConstantPixelSize", engine::CanvasScaler::ScaleMode::ConstantPixelSize},
            {"ScaleWithScreenSize", engine::CanvasScaler::ScaleMode::ScaleWithScreenSize});
ENGINE_ENUM(engine::CanvasScaler::ScreenMatchMode,
            {"MatchWidthOrHeight", engine::CanvasScaler::ScreenMatchMode::MatchWidthOrHeight},
            {"Expand", engine::CanvasScaler::ScreenMatchMode::Expand},
            {"Shrink", engine::CanvasScaler::ScreenMatchMode::Shrink});
ENGINE_ENUM(engine::Canvas::RenderMode, {"ScreenSpaceOverlay", engine::Canvas::RenderMode::ScreenSpaceOverlay},
            {"ScreenSpaceCamera", engine::Canvas::RenderMode::ScreenSpaceCamera});
ENGINE_ENUM(engine::Image::Type, {"Simple", engine::Image::Type::Simple}, {"Sliced", engine::Image::Type::Sliced},
            {"Tiled", engine::Image::Type::Tiled}, {"Filled", engine::Image::Type::Filled});
ENGINE_ENUM(engine::Image::FillMethod, {"Horizontal", engine::Image::FillMethod::Horizontal},
            {"Vertical", engine::Image::FillMethod::Vertical}, {"Radial90", engine::Image::FillMethod::Radial90},
            {"Radial180", engine::Image::FillMethod::Radial180}, {"Radial360", engine::Image::FillMethod::Radial360});
ENGINE_ENUM(engine::Text::Anchor, {"UpperLeft", engine::Text::Anchor::UpperLeft},
            {"UpperCenter", engine::Text::Anchor::UpperCenter}, {"UpperRight", engine::Text::Anchor::UpperRight},
            {"MiddleLeft", engine::Text::Anchor::MiddleLeft}, {"MiddleCenter", engine::Text::Anchor::MiddleCenter},
            {"MiddleRight", engine::Text::Anchor::MiddleRight}, {"LowerLeft", engine::Text::Anchor::LowerLeft},
            {"LowerCenter", engine::Text::Anchor::LowerCenter}, {"LowerRight", engine::Text::Anchor::LowerRight});
ENGINE_ENUM(engine::Selectable::Transition, {"None", engine::Selectable::Transition::None},
            {"ColorTint", engine::Selectable::Transition::ColorTint});
ENGINE_ENUM(engine::Slider::Direction, {"LeftToRight", engine::Slider::Direction::LeftToRight},
            {"RightToLeft", engine::Slider::Direction::RightToLeft},
            {"BottomToTop", engine::Slider::Direction::BottomToTop},
            {"TopToBottom", engine::Slider::Direction::TopToBottom});
ENGINE_ENUM(engine::InputField::LineType, {"SingleLine", engine::InputField::LineType::SingleLine},
            {"MultiLineNewline", engine::InputField::LineType::MultiLineNewline});

namespace engine {

// The keys are registered whatever uiScaleMode is; the mode decides which of them count, so a
// scene may hold both a fixed scaleFactor and a reference resolution.
void CanvasScaler::Reflect(Reflector<CanvasScaler>& r) {
    r.Field("uiScaleMode", &CanvasScaler::uiScaleMode)
        .Field("scaleFactor", &CanvasScaler::scaleFactor)
        .Field("referenceResolution", &CanvasScaler::referenceResolution)
        .Field("screenMatchMode", &CanvasScaler::screenMatchMode)
        .Field("matchWidthOrHeight", &CanvasScaler::matchWidthOrHeight);
}

// scaleFactor_ is runtime state and has no key, so a canvas starts with a scale of 1 whatever its
// data says.
void Canvas::Reflect(Reflector<Canvas>& r) {
    r.Field("renderMode", &Canvas::renderMode)
        .Field("sortingOrder", &Canvas::sortingOrder)
        .Field("overrideSorting", &Canvas::overrideSorting)
        .Field("worldCamera", &Canvas::worldCamera)
        .Field("planeDistance", &Canvas::planeDistance);
}

// Image and Text take these two keys in through Base<Graphic>, so a key added here reaches both.
// tintSource_ has no key: it is private state shared with Selectable.
void Graphic::Reflect(Reflector<Graphic>& r) {
    r.Field("color", &Graphic::color).Field("raycastTarget", &Graphic::raycastTarget);
}

// Base comes first and brings in color and raycastTarget, which therefore are not listed again.
void Image::Reflect(Reflector<Image>& r) {
    r.Base<Graphic>()
        .Field("sprite", &Image::sprite)
        .Field("imageType", &Image::type)  // "type" names the component in scene files
        .Field("fillMethod", &Image::fillMethod)
        .Field("fillAmount", &Image::fillAmount_)
        .Field("fillOrigin", &Image::fillOrigin)
        .Field("fillClockwise", &Image::fillClockwise)
        .Field("preserveAspect", &Image::preserveAspect);
    // The method entry goes through the setter, whereas the fillAmount key above names the stored
    // member itself.
    r.Method("SetFillAmount", &Image::SetFillAmount);
}

void Text::Reflect(Reflector<Text>& r) {
    r.Base<Graphic>()
        .Field("text", &Text::text)
        .Field("font", &Text::font)
        .Field("fontSize", &Text::fontSize)
        .Field("alignment", &Text::alignment)
        .Field("lineSpacing", &Text::lineSpacing);
}

// ColorBlock has keys but no name in RegisterUiTypes: it is a group of values, not a component
// that an object can carry by itself.
void Selectable::ColorBlock::Reflect(Reflector<ColorBlock>& r) {
    r.Field("normalColor", &ColorBlock::normalColor)
        .Field("pressedColor", &ColorBlock::pressedColor)
        .Field("selectedColor", &ColorBlock::selectedColor)
        .Field("disabledColor", &ColorBlock::disabledColor)
        .Field("colorMultiplier", &ColorBlock::colorMultiplier);
}

// The common keys of the controls: Button, Toggle, Slider, Dropdown, InputField and HoldButton
// each pull them in with Base<Selectable>. Renaming one here renames it for all six.
void Selectable::Reflect(Reflector<Selectable>& r) {
    r.Field("interactable", &Selectable::interactable)
        .Field("transition", &Selectable::transition)
        .Field("colors", &Selectable::colors)
        .Field("targetGraphic", &Selectable::targetGraphic)
        .Field("firstSelected", &Selectable::firstSelected);
}

void Button::Reflect(Reflector<Button>& r) {
    r.Base<Selectable>().Field("onClick", &Button::onClick).Field("cancel", &Button::cancel);
    r.Method("Click", &Button::Click);
}

// The key isOn maps to the private isOn_, without the underscore. Slider, Dropdown and InputField
// follow the same pattern for their value or text, each with its setter registered as a method.
void Toggle::Reflect(Reflector<Toggle>& r) {
    r.Base<Selectable>()
        .Field("isOn", &Toggle::isOn_)
        .Field("graphic", &Toggle::graphic)
        .Field("onValueChanged", &Toggle::onValueChanged);
    r.Method("SetIsOn", &Toggle::SetIsOn);
}

void Slider::Reflect(Reflector<Slider>& r) {
    r.Base<Selectable>()
        .Field("minValue", &Slider::minValue)
        .Field("maxValue", &Slider::maxValue)
        .Field("wholeNumbers", &Slider::wholeNumbers)
        .Field("value", &Slider::value_)
        .Field("direction", &Slider::direction)
        .Field("fillRect", &Slider::fillRect)
        .Field("handleRect", &Slider::handleRect)
        .Field("onValueChanged", &Slider::onValueChanged);
    r.Method("SetValue", &Slider::SetValue);
}

void Dropdown::Reflect(Reflector<Dropdown>& r) {
    r.Base<Selectable>()
        .Field("options", &Dropdown::options)
        .Field("value", &Dropdown::value_)
        .Field("captionText", &Dropdown::captionText)
        .Field("onValueChanged", &Dropdown::onValueChanged);
    // Show and Hide are registered besides the setter, so the option list can be opened and closed
    // by method name as well.
    r.Method("SetValue", &Dropdown::SetValue).Method("Show", &Dropdown::Show).Method("Hide", &Dropdown::Hide);
}

void InputField::Reflect(Reflector<InputField>& r) {
    r.Base<Selectable>()
        .Field("text", &InputField::text_)
        .Field("characterLimit", &InputField::characterLimit)
        .Field("lineType", &InputField::lineType)
        .Field("textComponent", &InputField::textComponent)
        .Field("placeholder", &InputField::placeholder)
        .Field("onValueChanged", &InputField::onValueChanged)
        .Field("onEndEdit", &InputField::onEndEdit);
    r.Method("SetText", &InputField::SetText);
}

// Has three events of its own and registers no methods.
void HoldButton::Reflect(Reflector<HoldButton>& r) {
    r.Base<Selectable>()
        .Field("onPress", &HoldButton::onPress)
        .Field("onHold", &HoldButton::onHold)
        .Field("onRelease", &HoldButton::onRelease);
}

// The strings are the component type names, so changing one breaks the data that uses it. Graphic
// and Selectable are absent because they serve here only as bases; a new component class needs a
// line here as well as its Reflect function.
void RegisterUiTypes(TypeRegistry& types) {
    types.Register<RectTransform>("RectTransform");
    types.Register<Canvas>("Canvas");
    types.Register<CanvasScaler>("CanvasScaler");
    types.Register<Image>("Image");
    types.Register<Text>("Text");
    types.Register<Button>("Button");
    types.Register<Toggle>("Toggle");
    types.Register<Slider>("Slider");
    types.Register<Dropdown>("Dropdown");
    types.Register<InputField>("InputField");
    types.Register<HoldButton>("HoldButton");
    types.Register<HiddenWithoutQuit>("HiddenWithoutQuit");
    types.Register<HiddenWithoutWindowSize>("HiddenWithoutWindowSize");
}

void RegisterUiAssetLoaders(AssetDatabase& assets) {
    assets.RegisterLoader<Sprite>([](const std::string& fullPath, const std::string& assetPath) {
        // A missing file, or a path that is a directory, fails at load time instead of when the
        // picture is first drawn. The message carries the asset path, not the full path on disk.
        if (!std::filesystem::is_regular_file(fullPath)) throw std::runtime_error("sprite image not found: " + assetPath);
        auto sprite = std::make_unique<Sprite>();
        sprite->assetPath = assetPath;
        // Only the paths are filled in. textureRect keeps its zero size, which stands for the
        // whole texture, and border stays at its default, so nothing here opens the image.
        sprite->texturePath = fullPath;
        return sprite;
    });
}

// The engine owns the new object; the returned pointer is for use only and must not be deleted. A
// null parent leaves the object as a root.
GameObject* CreateUiObject(std::string name, Transform* parent) {
    Engine& e = Engine::Get();
    // Passing a RectTransform as the object's transform is what makes the static_cast below valid.
    std::unique_ptr<GameObject> detached = GameObject::CreateDetached(std::move(name), std::make_unique<RectTransform>());
    SceneBuilder::MakeLive(*detached);
    // Taken before the move, which leaves detached empty.
    GameObject* raw = detached.get();
    e.AdoptRoot(std::move(detached));
    // Activation happens while the object is still a root, so its position is settled without the
    // parent's rectangle. That is why the anchored position is set again after parenting.
    e.ActivateTree(*raw);
    if (parent) {
        raw->transform().SetParent(parent, false);
        // Puts the pivot on the anchor reference of the new parent. With the default centre
        // anchors and a parent of 800 by 600 whose pivot is (0, 0), the local position becomes
        // (400, 300).
        static_cast<RectTransform&>(raw->transform()).SetAnchoredPosition({});
    }
    return raw;
}

}  // namespace engine
