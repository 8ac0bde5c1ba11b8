/*
 * Assembles interface objects and component records as JSON for the scenes. FullScreen and Box
 * settle a rectangle's anchors, pivot, offset and size; the functions ending in C return a bare
 * component for the caller to add; ButtonObj and LabelObj join the two. Nothing is kept between
 * calls, so unique ids are the caller's concern.
 */
#include "citygen/ui_kit.h"

namespace citygen {

UiObj CanvasRoot(const std::string& id, const std::string& name, int sortingOrder) {
    UiObj c(id, name);
    c.Add(Json{{"type", "Canvas"}, {"sortingOrder", sortingOrder}});
    c.Add(Json{{"type", "CanvasScaler"},
               {"uiScaleMode", "ScaleWithScreenSize"},
               {"referenceResolution", Json::array({1280, 720})},
               {"matchWidthOrHeight", Num(0.5)}});
    return c;
}

UiObj FullScreen(const std::string& id, const std::string& name) {
    UiObj o(id, name);
    // With the anchors on opposite corners, size is measured relative to the parent, so zero fills
    // it exactly.
    o.Anchors(0, 0, 1, 1).Pivot(0.5, 0.5).At(0, 0).Size(0, 0);
    return o;
}

UiObj Box(const std::string& id, const std::string& name, double ax, double ay, double x, double y, double w, double h) {
    UiObj o(id, name);
    // Pivot equals anchor, so offsets from a right or top edge go negative: ax 1, x -16, w 120
    // spans 136 to 16 units left of the parent's right edge.
    o.Anchors(ax, ay, ax, ay).Pivot(ax, ay).At(x, y).Size(w, h);
    return o;
}

Json ImageC(Rgba colour, bool raycastTarget) {
    Json j{{"type", "Image"}, {"color", Colour(colour)}};
    if (!raycastTarget) j["raycastTarget"] = false;
    return j;
}

Json FilledImageC(Rgba colour, double fill) {
    return Json{{"type", "Image"},         {"color", Colour(colour)},  {"raycastTarget", false},
                {"imageType", "Filled"},   {"fillMethod", "Horizontal"}, {"fillAmount", Num(fill)}};
}

Json TextC(const std::string& text, int size, const std::string& alignment, Rgba colour) {
    // Never a raycast target, so a caption lying over its button does not take the press.
    return Json{{"type", "Text"},      {"color", Colour(colour)}, {"raycastTarget", false}, {"text", text},
                {"fontSize", size},   {"alignment", alignment}};
}

UiObj ButtonObj(const std::string& id, const std::string& caption, double ax, double ay, double x, double y, double w, double h,
                const std::vector<Json>& onClick, Rgba colour, bool cancel) {
    UiObj b = Box(id, caption, ax, ay, x, y, w, h);
    b.Add(ImageC(colour));
    Json clicks = Json::array();
    // Bindings to screen components are dropped when kScreenComponents is off; the others keep
    // their order, and the list may end up empty.
    for (const Json& c : onClick)
        if (kScreenComponents || !IsScreenComponent(c["target"]["component"].get<std::string>())) clicks.push_back(c);
    Json button{{"type", "Button"}, {"targetGraphic", Ref(id, "Image")}, {"onClick", clicks}};
    // Esc and a controller's east button press it while it is on top: a panel's way back.
    if (cancel) button["cancel"] = true;
    // An exact match that ignores alpha, so pass kGreen itself.
    if (colour.r == kGreen.r && colour.g == kGreen.g && colour.b == kGreen.b) button["firstSelected"] = true;
    b.Add(button);
    UiObj label = FullScreen(id + "_label", "Text");
    // Strictly above 60: a height of 66 gets size 28, 60 gets 22.
    label.Add(TextC(caption, h > 60 ? 28 : 22));
    b.Child(label);
    return b;
}

Json OverlayCanvasC(int sortingOrder) {
    return Json{{"type", "Canvas"}, {"overrideSorting", true}, {"sortingOrder", sortingOrder}};
}

Json SortOrderCanvasC(const std::string& canvasId, int sortingOrder) {
    return Json{{"type", "SortOrderCanvas"}, {"canvas", Ref(canvasId, "Canvas")}, {"sortingOrder", sortingOrder}};
}

}  // namespace citygen

namespace citygen {

UiObj LabelObj(const std::string& id, const std::string& text, double ax, double ay, double x, double y, double w, double h,
               int size, const std::string& alignment, Rgba colour) {
    // The text doubles as the object's name, so a label created blank has an empty name.
    UiObj l = Box(id, text, ax, ay, x, y, w, h);
    l.Add(TextC(text, size, alignment, colour));
    return l;
}

}  // namespace citygen
