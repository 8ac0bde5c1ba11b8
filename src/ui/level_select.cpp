/*
 * Turns the saved progress into level rows, and a chosen row back into saved progress.
 * ReachedCount is the gate in both directions: Refresh uses it to open or lock rows, PlayLevel to
 * refuse a level, and both pass the number of rows, so they agree. The count is worked out anew on
 * each call, so changed progress shows at the next Refresh, which OnEnable and Open both run.
 */
#include "ui/level_select.h"

#include <algorithm>

#include "game/game_controller.h"
#include "platform/core/format.h"
#include "platform/core/math.h"
#include "platform/core/log.h"
#include "platform/core/prefs.h"
#include "platform/ui/graphics.h"
#include "progress/player_prefs_util.h"
#include "ui/finish_details.h"

namespace Orvane::UI {

using Utils::PlayerPrefsUtil;

void LevelSelectRow::Reflect(engine::Reflector<LevelSelectRow>& r) {
    r.Field("row", &LevelSelectRow::row)
        .Field("bestTimeText", &LevelSelectRow::bestTimeText)
        .Field("stars", &LevelSelectRow::stars)
        .Field("minutes", &LevelSelectRow::minutes)
        .Field("seconds", &LevelSelectRow::seconds)
        .Field("play", &LevelSelectRow::play)
        .Field("locked", &LevelSelectRow::locked);
}

// With 10 rows, a saved level of 2 and stars on level 4, the loop raises 2 to 5 and the result is
// 6: levels 0 to 5 are open.
std::int32_t LevelSelect::ReachedCount(std::int32_t levelCount) {
    if (levelCount <= 0) return 0;
    std::int32_t reached = std::max<std::int32_t>(0, PlayerPrefsUtil::ActiveLevel());
    for (std::int32_t n = 0; n < levelCount; ++n)
        if (PlayerPrefsUtil::GetLevelStars(n) > 0) reached = std::max(reached, n + 1);
    // Adding one turns the index of the furthest open level into a count. Saturation keeps a huge
    // saved level from wrapping negative, and the minimum then cuts it to the row count.
    return std::min(levelCount, engine::Mathf::SaturatingAdd(reached, 1));
}

std::string LevelSelect::BestTime(std::int32_t level, float limitSeconds) {
    const std::string id = engine::Format::Int(level);
    const std::string minutesKey = "TruckMinutes" + id, secondsKey = "TruckSeconds" + id;
    if (!engine::PlayerPrefs::HasKey(minutesKey) && !engine::PlayerPrefs::HasKey(secondsKey)) return "-";
    // The saved pair is time left, not time used: with a limit of 300 s and 1 min 30 s left, 210 s
    // is formatted.
    const float left = engine::PlayerPrefs::GetFloat(minutesKey) * 60 + engine::PlayerPrefs::GetFloat(secondsKey);
    return FinishDetails::FormatTime(limitSeconds - left);
}

void LevelSelect::OnEnable() { Refresh(); }

void LevelSelect::Open() {
    Refresh();
    if (panel) panel->SetActive(true);
}

void LevelSelect::Close() {
    if (panel) panel->SetActive(false);
}

void LevelSelect::Refresh() {
    const auto count = static_cast<std::int32_t>(rows.size());
    const std::int32_t reached = ReachedCount(count);
    for (std::int32_t n = 0; n < count; ++n) {
        const LevelSelectRow& r = rows[n];
        const bool open = n < reached;
        // With just one of the two set, the row stays hidden until reached, and that one object is
        // left as it is.
        const bool showsLock = r.play && r.locked;
        if (r.row) r.row->SetActive(open || showsLock);
        if (showsLock) {
            r.play->SetActive(open);
            r.locked->SetActive(!open);
        }
        if (!open && !showsLock) continue;
        if (engine::Text* t = r.bestTimeText.get()) t->text = BestTime(n, r.minutes * 60 + r.seconds);
        const std::int32_t stars = PlayerPrefsUtil::GetLevelStars(n);
        for (size_t s = 0; s < r.stars.size(); ++s)
            if (engine::Image* image = r.stars[s].get()) image->color = static_cast<std::int32_t>(s) < stars ? litColor : unlitColor;
    }
}

void LevelSelect::PlayLevel(std::int32_t level) {
    // Checked against the saved progress, not the row's look, because the method is also
    // registered for calls by name.
    if (level < 0 || level >= ReachedCount(static_cast<std::int32_t>(rows.size()))) {
        engine::Debug::LogError("LevelSelect: level " + engine::Format::Int(level) + " has not been reached");
        return;
    }
    // The driving scene reads the level from the encrypted entry and keys its statistics by the
    // plain counter; both name the same level from here on.
    PlayerPrefsUtil::SetActiveLevel(level);
    engine::PlayerPrefs::SetInt(PlayerPrefsUtil::OldTruckLevelID, level);
    PlayerPrefsUtil::SetGameMode(static_cast<std::int32_t>(Game::GameController::GameMode::Levels));
    Close();
}

void LevelSelect::Reflect(engine::Reflector<LevelSelect>& r) {
    r.Field("rows", &LevelSelect::rows)
        .Field("panel", &LevelSelect::panel)
        .Field("litColor", &LevelSelect::litColor)
        .Field("unlitColor", &LevelSelect::unlitColor);
    r.Method("Open", &LevelSelect::Open)
        .Method("Close", &LevelSelect::Close)
        .Method("Refresh", &LevelSelect::Refresh)
        .Method("PlayLevel", &LevelSelect::PlayLevel);
}

}  // namespace Orvane::UI
