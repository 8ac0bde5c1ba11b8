// The full-screen advert panel, built from interface objects in code. Internal to the network.
#pragma once

#include <functional>

#include "platform/core/object.h"

namespace engine {
class GameObject;
class Text;
}  // namespace engine

namespace engine::ads::detail {

// Canvas order of the panel: above every canvas a scene file would reasonably use.
constexpr int kPanelSortingOrder = 32000;

class AdPanel {
public:
    // A root canvas that survives scene loads: a dark backdrop that takes every pointer press, a
    // title, the countdown, and a close control that calls `onClose`.
    static AdPanel Open(bool rewarded, std::function<void()> onClose);

    // Shows the seconds left, rounded up.
    void SetRemaining(double seconds);
    void SetCompleted(bool rewarded);
    // Deferred destroy, safe from inside the close control's own click.
    void Close();
    // At once; for the network's teardown.
    void CloseNow();
    GameObject* root() const { return root_.get(); }

private:
    Ref<GameObject> root_;
    Ref<Text> countdown_;
};

}  // namespace engine::ads::detail
