// The purchase confirmation panel, built from interface objects in code. Internal to the store.
#pragma once

#include <functional>
#include <string>

#include "platform/core/object.h"

namespace engine {
class GameObject;
}

namespace engine::store::detail {

// Canvas order of the panel: above the scenes' canvases, below an advert's panel.
constexpr int kPanelSortingOrder = 31000;

class ConfirmPanel {
public:
    // A root canvas that survives scene loads: a dimmed backdrop that takes every press, a box
    // with the product's title and price, and the buttons "Buy" and "Cancel", which call
    // `onAnswer` with true and false.
    static ConfirmPanel Open(const std::string& title, const std::string& price, std::function<void(bool)> onAnswer);

    bool open() const { return root_.get() != nullptr; }
    // Deferred destroy, safe from inside the panel's own click.
    void Close();
    // At once; for the service's teardown.
    void CloseNow();
    GameObject* root() const { return root_.get(); }

private:
    Ref<GameObject> root_;
};

}  // namespace engine::store::detail
