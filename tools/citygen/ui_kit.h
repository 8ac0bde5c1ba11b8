// Interface pieces shared by the scenes: canvases, panels, labels and buttons on a 1280 × 720
// reference layout that scales with the window.
#pragma once

#include <string>
#include <vector>

#include "citygen/scene_kit.h"

namespace citygen {

// A root canvas with its scaler.
UiObj CanvasRoot(const std::string& id, const std::string& name, int sortingOrder);
// A full-screen child rectangle.
UiObj FullScreen(const std::string& id, const std::string& name);
// A rectangle anchored at (ax, ay) of its parent, its pivot there too, offset by (x, y).
UiObj Box(const std::string& id, const std::string& name, double ax, double ay, double x, double y, double w, double h);
Json ImageC(Rgba colour, bool raycastTarget = true);
Json FilledImageC(Rgba colour, double fill);
Json TextC(const std::string& text, int size, const std::string& alignment = "MiddleCenter", Rgba colour = {1, 1, 1});
// The colour of a panel's main action (PLAY, DRIVE, RESUME, NEXT LEVEL, ...).
inline const Rgba kGreen{0.20, 0.70, 0.30};
// A button with a caption child (id + "_label"); clicks run the bindings in order. A button in the
// main action's colour is where the keys' focus starts (firstSelected).
UiObj ButtonObj(const std::string& id, const std::string& caption, double ax, double ay, double x, double y, double w, double h,
                const std::vector<Json>& onClick, Rgba colour = {0.16, 0.45, 0.85}, bool cancel = false);
// A nested canvas drawn above the rest while its object is active, pausing game time
// (SortOrderCanvas on it).
Json OverlayCanvasC(int sortingOrder);
Json SortOrderCanvasC(const std::string& canvasId, int sortingOrder);

}  // namespace citygen

namespace citygen {

// A rectangle with one line (or a few) of text, placed as Box places it.
UiObj LabelObj(const std::string& id, const std::string& text, double ax, double ay, double x, double y, double w, double h,
               int size, const std::string& alignment = "MiddleCenter", Rgba colour = {1, 1, 1});

}  // namespace citygen
