// The kit's camera manager: a list of camera objects of which one is shown at a time.
//
// ActivateCamera(i) shows camera i and hides every other; NextCamera advances, wrapping from
// the last to the first, but only while `canChange` holds (a zone that needs one view clears
// it). Start shows camera `current`.
#pragma once

#include <vector>

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/reflect.h"

namespace engine {

class CameraManager : public Component {
public:
    static void Reflect(Reflector<CameraManager>& r);

    std::vector<Ref<GameObject>> cameras;
    int current = 0;
    bool canChange = true;

    // An index outside the list hides them all and keeps `current`.
    void ActivateCamera(int index);
    void NextCamera();

    void Start() override;
};

}  // namespace engine
