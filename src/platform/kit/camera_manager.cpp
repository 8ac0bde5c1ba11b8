/*
 * Switches between camera objects by deactivating the whole list and then activating the chosen
 * entry, at start and when stepping round the list.
 */
#include "platform/kit/camera_manager.h"

namespace engine {

void CameraManager::ActivateCamera(int index) {
    for (auto& c : cameras)
        if (c) c->SetActive(false);
    if (index < 0 || index >= static_cast<int>(cameras.size())) return;
    // Set even when the entry is null, so NextCamera can step past an empty slot.
    current = index;
    if (cameras[index]) cameras[index]->SetActive(true);
}

void CameraManager::NextCamera() {
    if (!canChange || cameras.empty()) return;
    ActivateCamera((current + 1) % static_cast<int>(cameras.size()));
}

void CameraManager::Start() { ActivateCamera(current); }

}  // namespace engine
