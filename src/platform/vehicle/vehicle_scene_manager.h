// The active player vehicle and camera of the running scene.
//
// A vehicle controller becomes the active player vehicle when it is created (the newest one
// wins), a vehicle camera the active player camera likewise; SetActive… chooses another. Both
// read as null once their object is destroyed. The state is static and lives for the run.
#pragma once

namespace engine {

class VehicleController;
class VehicleCamera;

class VehicleSceneManager {
public:
    static VehicleController* activePlayerVehicle();
    static VehicleCamera* activePlayerCamera();
    static void SetActivePlayerVehicle(VehicleController* vehicle);
    static void SetActivePlayerCamera(VehicleCamera* camera);
};

}  // namespace engine
