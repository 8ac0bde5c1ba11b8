// The autoplay run's bookkeeping, on scenes where nothing can be played: a run that gets nowhere
// is given up, fails, and says why in its summary.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <unistd.h>

#include "driving/autoplay.h"
#include "platform/core/core.h"
#include "tools/content_support.h"

namespace {

struct GiveUpCase {
    const char* what;
    const char* scene;    // the scene's text
    float patience;       // seconds without a route ending
    const char* reason;   // in the summary's "gaveUp"
};

TEST(Autoplay, ARunThatGetsNowhereIsGivenUpAndFails) {
    const GiveUpCase cases[] = {
        {"a menu without a play or drive button", R"({"objects": [{"id": "a", "name": "Menu"}]})", 1800,
         "shows no play or drive button to press"},
        {"a driving scene without routes",
         R"({"objects": [{"id": "gc", "name": "Game", "components": [{"type": "GameController"}]}]})", 5,
         "no route has ended for 5 seconds"},
    };
    const auto dataDir = std::filesystem::temp_directory_path() / ("citybus-autoplay-" + std::to_string(::getpid()));
    for (const GiveUpCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(dataDir);
        citybus::content::HeadlessGame game(dataDir.string());
        game.engine().LoadSceneFromText("nowhere", c.scene, c.what);
        std::ostringstream report;
        citybus::driving::Autoplay autoplay(game.engine(), {0, &report, c.patience});
        for (int i = 0; i < 60 * 30 && !engine::Application::quitRequested(); ++i) game.engine().Frame(1.0f / 60);
        EXPECT_TRUE(engine::Application::quitRequested());
        engine::Application::ResetQuit();
        EXPECT_NE(autoplay.gaveUp().find(c.reason), std::string::npos) << autoplay.gaveUp();
        EXPECT_EQ(autoplay.ExitCode(), 1);
        autoplay.WriteSummary(1);
        EXPECT_NE(report.str().find(c.reason), std::string::npos) << report.str();
        EXPECT_NE(report.str().find("\"gaveUp\""), std::string::npos) << report.str();
    }
    std::filesystem::remove_all(dataDir);
}

}  // namespace
