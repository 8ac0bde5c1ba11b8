// Every file the generator writes, as (path under the asset root, text) pairs.
#pragma once

#include <string>
#include <vector>

#include "citygen/city.h"
#include "citygen/json_out.h"

namespace citygen {

struct ContentFile {
    std::string path;
    std::string text;
};

std::vector<ContentFile> GenerateContent(const City& city);

// The parts, each in its own file.
void AddMaterials(std::vector<ContentFile>& out);
void AddAnimations(std::vector<ContentFile>& out);
void AddPrefabs(const City& city, std::vector<ContentFile>& out);
void AddVehiclePrefabs(std::vector<ContentFile>& out);
// The advert controller, present in every scene (the first one survives loads).
Json AdsControllerObject();
Json DayScene(const City& city);
Json TitleScene();
Json GarageScene();
Json ShopScene();
// The rating prompt with the start counter and the usage-event reporter, added to the title.
void AddRatingPrompt(Json& objects);
// The store's page of the game, as config/store_links.json has it.
constexpr const char* kStorePageLink = "https://play.google.com/store/apps/details?id=com.orvane.citybus";

// The store's product ids, as config/store.json sells them.
constexpr const char* kCoinsSmallProductId = "citybus.coins.small";
constexpr const char* kCoinsMediumProductId = "citybus.coins.medium";
constexpr const char* kCoinsLargeProductId = "citybus.coins.large";
constexpr const char* kRemoveAdsProductId = "citybus.removeads";
// The practice yard "drift" and its materials, trail and dust templates and horn sounds.
Json YardScene();
void AddYardContent(std::vector<ContentFile>& out);

// The city bus's template (what prefabs/bus_city.json holds), for a scene that drives it with
// more on it than the prefab carries.
Json CityBusObject();
// The skid marks of the wheel `wheelId` (trail and road dust templates), for every vehicle.
Json SkidMarksC(const std::string& wheelId);

// Prefab paths the scenes refer to.
std::string StopPrefab(Tightness t);
std::string VehiclePrefab(const VehicleShape& v);
std::string ShowroomPrefab(const VehicleShape& v);
constexpr const char* kWaypointPrefab = "prefabs/waypoint.json";
constexpr const char* kTreePrefab = "prefabs/tree.json";
// What the map cameras leave out: small scenery (trees), which from above hides the streets and
// whose triangles cost a software renderer more than anything else on a map, and what moves
// (the bus, which the minimap marks itself, and waiting passengers), which would have the
// minimap's kept map of the city drawn again.
constexpr int kDetailLayer = 8;
// The driver's eyes, vehicle-local: the driving scene's first-person camera sits here and the
// exterior mirrors are turned towards it.
constexpr double kDriverEye[3] = {-0.75, 2.5, 5.3};
constexpr const char* kCoinPrefab = "prefabs/coin.json";

// Object ids in the driving scene that other files and tests name.
std::string StopId(int stop);
std::string LevelId(const std::string& kind, int index);  // kind "level" or "route"

}  // namespace citygen
