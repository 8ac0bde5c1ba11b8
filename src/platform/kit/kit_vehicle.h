// The kit's pieces on a vehicle: the horn that sounds the horn chosen in the garage, and the
// colour loader that paints the body in the colour chosen there.
//
// Both read the vehicle number from `carID`, or from "TruckID" (the current vehicle) when carID is
// -1, the default for the vehicle the driving scene spawns.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"
#include "platform/input/input.h"

namespace engine {

class Renderer;

// Plays horns[n + "HornID"] on `source` (made as a child when left empty). Horn() is bindable;
// with useKey, the H key sounds it too, except while the game is paused (time scale 0) or a
// VehicleController on the same object has control off. While a horn still sounds, another press
// waits for it. A stored choice outside the list plays horn 0. For a driver who holds the horn
// (the yard's InputSystem), HornOn is Horn and HornOff lets go with the hiss of `airBrake` on the
// same source.
class KitHorn : public Component {
public:
    static void Reflect(Reflector<KitHorn>& r);

    std::vector<Ref<AudioClip>> horns;
    Ref<AudioClip> airBrake;
    Ref<AudioSource> source;
    std::int32_t carID = -1;
    bool useKey = true;
    float volume = 1;

    void Horn();
    void HornOn() { Horn(); }
    void HornOff();
    // The clip index the stored choice picks (n + "HornID", n the vehicle number).
    int ChosenIndex() const;
    int vehicle() const;

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    Ref<GameObject> ownSource_;  // the child made when no source is given
};

// At start, sets the body renderers' colour to palette["TruckColor" + n] when a colour is stored
// for the vehicle; with none stored the paint the vehicle came with stays. Each renderer gets its
// own material copy, so one vehicle's colour never reaches another through a shared material.
class ColorLoader : public Component {
public:
    static void Reflect(Reflector<ColorLoader>& r);

    std::vector<Color> palette;
    std::vector<Ref<Renderer>> bodies;
    std::int32_t carID = -1;

    int vehicle() const;
    // Applies the stored colour now (Start does it once).
    void Apply();

    void Start() override;
};

}  // namespace engine
