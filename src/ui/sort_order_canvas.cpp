/*
 * Swaps a canvas's sorting order and the engine's time scale on enabling, and puts stored values
 * back through one shared Restore; without a canvas only the sorting is skipped, while the time
 * scale still changes.
 */
#include "ui/sort_order_canvas.h"

#include "platform/core/engine.h"
#include "platform/ui/graphics.h"

namespace Orvane::UI {

void SortOrderCanvas::Start() {
    if (engine::Canvas* c = canvas.get()) previousSortingOrder_ = c->sortingOrder;
}

void SortOrderCanvas::OnEnable() {
    if (engine::Canvas* c = canvas.get()) c->sortingOrder = sortingOrder;
    engine::Time::SetTimeScale(enableTimeScale);
}

void SortOrderCanvas::OnDisable() { Restore(); }
void SortOrderCanvas::OnDestroy() { Restore(); }

// Assigns stored values instead of undoing a step, so a run for disabling followed by one for
// destruction writes the same result.
void SortOrderCanvas::Restore() {
    if (engine::Canvas* c = canvas.get()) c->sortingOrder = previousSortingOrder_;
    engine::Time::SetTimeScale(disableTimeScale);
}

void SortOrderCanvas::Reflect(engine::Reflector<SortOrderCanvas>& r) {
    r.Field("canvas", &SortOrderCanvas::canvas)
        .Field("sortingOrder", &SortOrderCanvas::sortingOrder)
        .Field("enableTimeScale", &SortOrderCanvas::enableTimeScale)
        .Field("disableTimeScale", &SortOrderCanvas::disableTimeScale);
}

}  // namespace Orvane::UI
