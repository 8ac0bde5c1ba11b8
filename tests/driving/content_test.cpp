// The content test: headless at a fixed frame time, the autopilot plays every authored level of
// the driving scene to the end with at least two stars, and then every infinite route once (it
// takes the least played offer), driving the committed city through the vehicle's own controls.
// The human-limited driver (on/off keys, slow decisions, a late hand) plays every authored level
// from a fresh start: the measure that a person can finish them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <unistd.h>

#include "driving/autoplay.h"
#include "driving/checkpoints.h"
#include "driving/yard_course.h"
#include "game/game_controller.h"
#include "ui/help_card.h"
#include "ui/ui_controller.h"
#include "platform/ui/graphics.h"
#include "platform/core/core.h"
#include "platform/input/input.h"
#include "platform/vehicle/vehicle.h"
#include "platform/core/prefs.h"
#include "tools/content_support.h"

namespace {

struct PlayedRun {
    std::vector<citybus::driving::RouteResult> results;
    size_t levels = 0, routes = 0;  // what the scene holds
    size_t played = 0;              // what this round asked for
    bool undamaged = false;
};

// CITYBUS_CONTENT_ROUND=short (a sanitized build at -O0, where a level costs minutes): the pilot
// and the human-limited driver play the first levels only, no infinite routes; the yard's courses
// are short and all of them are played. The suites CI runs play every level and route.
bool ShortRound() {
    const char* round = std::getenv("CITYBUS_CONTENT_ROUND");
    return round && std::string(round) == "short";
}
constexpr size_t kShortRoundLevels = 2;

// A headless game on a data dir of its own, empty at the start and removed with the game.
// Frames last 1/60 s.
class FreshGame {
public:
    explicit FreshGame(const std::string& tag)
        : dir_(std::filesystem::temp_directory_path() / ("citybus-" + tag + "-" + std::to_string(::getpid()))) {
        std::filesystem::remove_all(dir_);
        game_ = std::make_unique<citybus::content::HeadlessGame>(dir_.string());
    }
    ~FreshGame() {
        game_.reset();
        std::filesystem::remove_all(dir_);
    }
    FreshGame(const FreshGame&) = delete;
    FreshGame& operator=(const FreshGame&) = delete;

    citybus::content::HeadlessGame& game() { return *game_; }
    engine::Engine& engine() { return game_->engine(); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine().Frame(1.0f / 60.0f);
    }
    // Down for a frame, then up.
    void Press(engine::KeyCode key) {
        engine::Input::InjectKey(key, true);
        Frames(1);
        engine::Input::InjectKey(key, false);
        Frames(5);
    }

private:
    std::filesystem::path dir_;
    std::unique_ptr<citybus::content::HeadlessGame> game_;
};

// One headless game from a fresh data dir: the authored levels and, with `infinite`, every
// infinite route (the short round: the first levels only).
PlayedRun Play(bool human, bool infinite, const char* tag) {
    PlayedRun run;
    {
        FreshGame fresh(std::string("content-") + tag);
        citybus::content::HeadlessGame& game = fresh.game();
        const double loadMs = game.Load("Day_Scene");
        if (!Orvane::Game::GameController::Instance()) return run;
        run.levels = Orvane::Game::GameController::Instance()->levels.size();
        for (const auto& c : Orvane::Game::GameController::Instance()->stopContainers) run.routes += c.infiniteLevels.size();
        run.played = ShortRound() ? std::min(run.levels, kShortRoundLevels) : run.levels + (infinite ? run.routes : 0);
        // Four hours of game time is far more than the whole run needs; it only ends a stuck run.
        double wall = 0;
        run.results = game.Autoplay(static_cast<int>(run.played), 4 * 3600.0, nullptr, &wall, human);
        auto* bus = engine::VehicleSceneManager::activePlayerVehicle();
        run.undamaged = bus && bus->repaired;
        // Figures, not checks: they depend on the machine.
        const double gameSeconds = game.engine().time().time;
        std::printf("%s: driving scene loaded in %.1f ms; %.0f game seconds in %.2f wall seconds: %.0f game seconds per wall second\n",
                    tag, loadMs, gameSeconds, wall, wall > 0 ? gameSeconds / wall : 0);
    }
    for (const auto& r : run.results)
        std::printf("%-6s %-8s %-5d %-34s %d stars %7.1fs left%s\n", tag, r.infinite ? "Infinite" : "Levels", r.level, r.name.c_str(),
                    r.stars, r.timeLeft, r.finished ? "" : "  FAILED");
    return run;
}

// The pilot and the human-limited driver play in separate games from fresh data dirs: two tests,
// so that a parallel run plays them side by side.
TEST(Content, TheAutopilotFinishesEveryLevelWithTwoStarsThenEveryInfiniteRoute) {
    const PlayedRun pilot = Play(false, true, "pilot");
    ASSERT_GE(pilot.levels, 10u);
    ASSERT_GE(pilot.routes, 8u);
    ASSERT_EQ(pilot.results.size(), pilot.played) << "the autopilot's run stopped before every route ended";
    const size_t levels = std::min(pilot.levels, pilot.results.size());
    for (size_t i = 0; i < levels; ++i) {
        SCOPED_TRACE("pilot, " + pilot.results[i].name);
        EXPECT_FALSE(pilot.results[i].infinite);
        EXPECT_EQ(pilot.results[i].level, static_cast<int>(i)) << "levels out of order";
        EXPECT_TRUE(pilot.results[i].finished);
        EXPECT_GE(pilot.results[i].stars, 2);
    }
    std::set<int> played;
    for (size_t i = levels; i < pilot.results.size(); ++i) {
        SCOPED_TRACE("pilot, " + pilot.results[i].name);
        EXPECT_TRUE(pilot.results[i].infinite);
        EXPECT_TRUE(pilot.results[i].finished);
        EXPECT_TRUE(played.insert(pilot.results[i].level).second) << "played twice before every route was played once";
    }
    if (!ShortRound()) {
        EXPECT_EQ(played.size(), pilot.routes);
    }
    EXPECT_TRUE(pilot.undamaged) << "the autopilot's bus hit something on the way";
}

// The human-limited driver: every level at the first attempt (a failed attempt would be a result
// of its own and push the levels out of step).
TEST(Content, TheHumanLimitedDriverFinishesEveryLevelAtTheFirstAttempt) {
    const PlayedRun human = Play(true, false, "human");
    ASSERT_GE(human.levels, 10u);
    ASSERT_EQ(human.results.size(), human.played) << "the human-limited run stopped before every level ended";
    for (size_t i = 0; i < human.results.size(); ++i) {
        SCOPED_TRACE("human, " + human.results[i].name);
        EXPECT_FALSE(human.results[i].infinite);
        EXPECT_EQ(human.results[i].level, static_cast<int>(i));
        EXPECT_TRUE(human.results[i].finished);
        EXPECT_GE(human.results[i].stars, 1);
    }
}

// Every yard course from a fresh data dir, by the pilot or the human-limited driver; `inspect`
// sees the game after the last course, before it closes. Prints a line per course.
std::vector<citybus::driving::RouteResult> PlayYard(bool human,
                                                    const std::function<void(citybus::content::HeadlessGame&)>& inspect = {}) {
    std::vector<citybus::driving::RouteResult> results;
    {
        FreshGame fresh(human ? "yard-human" : "yard");
        fresh.game().Load("drift");
        results = fresh.game().Autoplay(7, 1800.0, nullptr, nullptr, human);
        if (inspect) inspect(fresh.game());
    }
    for (const auto& r : results)
        std::printf("Yard%s %d %-22s %8.1fs%s\n", human ? ", human" : "", r.level, r.name.c_str(), r.gameTime, r.finished ? "" : "  FAILED");
    return results;
}

TEST(Content, TheYardPilotFinishesEveryYardCourseInOrderThroughTheDriversControls) {
    const auto results = PlayYard(false, [](citybus::content::HeadlessGame& game) {
        EXPECT_EQ(engine::PlayerPrefs::GetInt("ControlType"), 1) << "the pilot steers with the arrow buttons";
        EXPECT_EQ(engine::PlayerPrefs::GetInt("TouchControls"), 3) << "the pilot drives the bus with its on-screen controls";
        EXPECT_GT(engine::PlayerPrefs::GetInt("LevelXP"), 0);
        // The last course is the bus's: its stop trigger met the stop line (the handbrake is
        // full on, the engine running) and the parking place (the arrival sign up, the guide
        // arrow gone).
        auto* course = game.engine().FindObjectOfType<YardCourse>();
        ASSERT_TRUE(course && course->bus);
        EXPECT_TRUE(course->finished());
        EXPECT_EQ(course->bus->handbrakeInput, 1.0f);
        EXPECT_TRUE(course->bus->engineRunning);
        ASSERT_TRUE(course->arrival);
        EXPECT_TRUE(course->arrival->activeSelf());
        auto* trigger = course->bus->GetComponentInChildren<dur>();
        ASSERT_TRUE(trigger && trigger->yonet);
        EXPECT_FALSE(trigger->yonet->activeSelf());
    });
    ASSERT_EQ(results.size(), 7u) << "the run stopped before every course ended";
    int coins = 0;
    for (size_t i = 0; i < results.size(); ++i) {
        SCOPED_TRACE(results[i].name);
        EXPECT_TRUE(results[i].yard);
        EXPECT_EQ(results[i].level, static_cast<int>(i)) << "courses out of order";
        EXPECT_TRUE(results[i].finished);
        coins += results[i].coins;
        EXPECT_EQ(results[i].balance, coins) << "each course pays the kit's coins";
    }
    EXPECT_NE(citybus::driving::Autoplay::ReportLine(results[0]).find("\"mode\":\"Yard\""), std::string::npos);
}

TEST(Content, TheHumanLimitedDriverFinishesEveryYardCourseAtTheFirstAttempt) {
    // On/off presses on the on-screen buttons, a decision every 0.2 s that lands 0.25 s later:
    // the measure that a person can finish the courses, the trailer ones included.
    const auto results = PlayYard(true);
    ASSERT_EQ(results.size(), 7u) << "the run stopped before every course ended";
    for (size_t i = 0; i < results.size(); ++i) {
        SCOPED_TRACE(results[i].name);
        EXPECT_EQ(results[i].level, static_cast<int>(i)) << "a course failed and was retried";
        EXPECT_TRUE(results[i].finished);
    }
}

// The first drive opens on the help card over a paused game; its only control is GOT IT, so a
// single Return closes it (the drive's own buttons lie behind its dimmed screen).
TEST(Content, OneReturnClosesTheFirstDrivesHelpCard) {
    FreshGame fresh("help");
    fresh.game().Load("Day_Scene");
    fresh.Frames(30);
    auto* card = fresh.engine().FindObjectOfType<Orvane::UI::HelpCard>();
    ASSERT_TRUE(card);
    ASSERT_TRUE(card->IsShown());
    EXPECT_EQ(engine::Time::timeScale(), 0.0f);
    fresh.Press(engine::KeyCode::Return);
    EXPECT_FALSE(card->IsShown());
    EXPECT_EQ(engine::Time::timeScale(), 1.0f);
}

// A finish panel lies over the drive: a click on RETURN TO START beside it reaches the backdrop,
// not the button (which would take the bus from the finished level and hand it back in the next
// level's boarding). Without the panel, the same click returns the bus.
TEST(Content, AFinishPanelKeepsTheDrivesButtonsFromThePointer) {
    FreshGame fresh("modal");
    fresh.game().Load("Day_Scene");
    engine::Engine& engine = fresh.engine();
    fresh.Frames(30);
    for (Orvane::UI::HelpCard* card : engine.FindObjectsOfType<Orvane::UI::HelpCard>()) card->Close();
    fresh.Frames(240);
    engine::GameObject* button = engine.FindByName("RETURN TO START");
    ASSERT_TRUE(button);
    const engine::Vector2 at = button->GetComponent<engine::RectTransform>()->worldRect().center();
    auto* bus = engine::VehicleSceneManager::activePlayerVehicle();
    ASSERT_TRUE(bus && bus->rigidbody());
    auto click = [&] {
        engine::Input::InjectMouseMove(at);
        fresh.Frames(2);
        engine::Input::InjectMouseButton(0, true);
        fresh.Frames(2);
        engine::Input::InjectMouseButton(0, false);
        fresh.Frames(2);
    };
    for (const bool panel : {true, false}) {
        SCOPED_TRACE(panel ? "finish panel up" : "no panel");
        Orvane::UI::UIController::Instance()->ShowFinishSuccess(panel);
        fresh.Frames(2);
        ASSERT_FALSE(bus->rigidbody()->isKinematic());
        click();
        EXPECT_EQ(bus->rigidbody()->isKinematic(), !panel) << "the click reached RETURN TO START: " << !panel;
        fresh.Frames(30);
    }
}

// A failed course, by the truck and by the bus: the driving keys no longer move the vehicle, and
// the keyboard works the result panel (Return shows the focus on RETRY, Return again presses it).
TEST(Content, AfterAYardCourseEndsTheKeysWorkItsPanelNotTheVehicle) {
    for (const int course : {0, 6}) {
        SCOPED_TRACE("course " + std::to_string(course));
        FreshGame fresh("yard-end");
        engine::PlayerPrefs::SetInt("TruckLevelID", course);
        fresh.game().Load("drift");
        engine::Engine& engine = fresh.engine();
        fresh.Frames(60);
        auto* played = engine.FindObjectOfType<YardCourse>();
        ASSERT_TRUE(played);
        engine::Transform* driven = played->parkedThing();
        ASSERT_TRUE(driven);
        played->Fail();
        fresh.Frames(30);
        const engine::Vector3 stopped = driven->position();
        engine::Input::InjectKey(engine::KeyCode::UpArrow, true);
        fresh.Frames(120);
        engine::Input::InjectKey(engine::KeyCode::UpArrow, false);
        EXPECT_LT((driven->position() - stopped).magnitude(), 0.3f) << "the ended course's vehicle drove on";

        fresh.Press(engine::KeyCode::Return);
        fresh.Press(engine::KeyCode::Return);
        fresh.Frames(30);
        auto* again = engine.FindObjectOfType<YardCourse>();
        ASSERT_TRUE(again);
        EXPECT_FALSE(again->failed()) << "RETRY was not pressed: the course was not restarted";
    }
}

TEST(Content, DrivenFlatOutAcrossTheYardTheBusStaysOnTheGround) {
    // The bus course, the up key held for a minute and a half: the bus reaches its top speed,
    // leaves the pavement and must be stopped by the yard's wall, not drive off the ground.
    FreshGame fresh("yard-edge");
    engine::PlayerPrefs::SetInt("TruckLevelID", 6);
    fresh.game().Load("drift");
    engine::Input::InjectKey(engine::KeyCode::UpArrow, true);
    float lowest = 0, farthest = 0;
    for (int frame = 0; frame < 60 * 90; ++frame) {
        fresh.Frames(1);
        auto* course = fresh.engine().FindObjectOfType<YardCourse>();
        ASSERT_TRUE(course && course->bus);
        const engine::Vector3 p = course->bus->transform().position();
        lowest = std::min(lowest, p.y);
        farthest = std::max(farthest, p.z);
    }
    engine::Input::InjectKey(engine::KeyCode::UpArrow, false);
    EXPECT_GT(farthest, 320.0f) << "the bus never left the pavement";
    EXPECT_GT(lowest, -1.0f) << "the bus fell off the ground";
}

}  // namespace
