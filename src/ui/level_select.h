// The garage's level select: one row per authored level with its stars and best time from the
// saved progress. A row with a PLAY button and a lock mark shows for every level, a level not yet
// reached with its lock instead of PLAY, so a new player sees how many levels lie ahead; a row
// without them shows only once its level is reached. Choosing a row makes that level the one
// the driving scene loads (mode Levels), after which the scene's DRIVE binding takes over.
//
// Reached: every level up to the saved level to play, and every level after one that has
// stars; with all levels done (stars on the last one) every row shows. The rows are made by the
// content generator, one per level in playing order, each with its level's time limit, since
// the garage does not hold the levels themselves.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"

namespace engine {
class Image;
class Text;
}  // namespace engine

namespace Orvane::UI {

struct LevelSelectRow {
    static void Reflect(engine::Reflector<LevelSelectRow>& r);

    engine::Ref<engine::GameObject> row;
    engine::Ref<engine::Text> bestTimeText;
    // Three marks, lit gold for the stars earned.
    std::vector<engine::Ref<engine::Image>> stars;
    // The level's time limit, as its Level in the driving scene has it.
    float minutes = 0;
    float seconds = 0;
    // Optional pair: the row's PLAY button, and the mark shown instead of it while the level is
    // locked. With both set the row always shows.
    engine::Ref<engine::GameObject> play;
    engine::Ref<engine::GameObject> locked;
};

class LevelSelect : public engine::Component {
public:
    std::vector<LevelSelectRow> rows;
    engine::Ref<engine::GameObject> panel;
    engine::Color litColor{1, 0.8f, 0.15f, 1};
    engine::Color unlitColor{0.35f, 0.38f, 0.42f, 1};

    // How many levels, from the first, the player has reached (at least 1 when there are rows).
    static std::int32_t ReachedCount(std::int32_t levelCount);
    // Best time of level n as shown: limit minus the most time left, or "-" when never finished.
    static std::string BestTime(std::int32_t level, float limitSeconds);

    void Open();
    void Close();
    void Refresh();
    // Saves level n as the level to play in mode Levels and closes the panel; a level not yet
    // reached is refused (logged), so an edited scene cannot skip ahead.
    void PlayLevel(std::int32_t level);

    void OnEnable() override;

    static void Reflect(engine::Reflector<LevelSelect>& r);
};

}  // namespace Orvane::UI
