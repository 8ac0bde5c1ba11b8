// The rating prompt as the committed title scene has it, played run after run with a data dir of
// its own, pressing the prompt's own buttons.
#include "economy/rating.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/core/core.h"
#include "platform/mail/smtp_fixture.h"
#include "platform/ui/ui.h"
#include "tools/content_support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::SmtpServer;
using testing_support::TestCertificates;
using Strings = std::vector<std::string>;

// Plays the real title scene through successive starts that share one data directory, so counters,
// flags and usage events carry over from one start to the next. Start goes through a whole
// restart; ThirdStartOfAFreshPlayer sets up the state of a third start directly.
class RatingPrompt : public ::testing::Test {
protected:
    // The process id keeps test processes running side by side out of each other's directory, and
    // remove_all clears what an earlier process with the same id may have left.
    RatingPrompt() : dataDir_(fs::temp_directory_path() / ("citybus-rating-" + std::to_string(::getpid()))) {
        fs::remove_all(dataDir_);
        ::unsetenv("CITYBUS_SMTP_PASSWORD");
        // Notes the address instead of opening it and reports success. The opener holds this
        // fixture's pointer, so the destructor has to replace it.
        engine::Application::SetUrlOpener([this](const std::string& url) {
            opened_.push_back(url);
            return true;
        });
    }
    // The game goes first, so none of it is running when its hooks and its directory are taken
    // away. The run state, mail path, opener and environment variable are process-wide and would
    // otherwise reach the next test.
    ~RatingPrompt() override {
        game_.reset();
        GameManager::ResetRun();
        RateGame::SetMailConfigPath("");
        engine::Application::SetUrlOpener({});
        ::unsetenv("CITYBUS_SMTP_PASSWORD");
        fs::remove_all(dataDir_);
    }

    // One start of the game: a new process as far as the prompt can tell.
    void Start() {
        if (game_) {
            engine::PlayerPrefs::Save();  // what the binary does when it quits
            game_.reset();
        }
        // Without this the new game would count as the same run: loading the title again within a
        // run leaves gameOpenCounter as it is.
        GameManager::ResetRun();
        game_ = std::make_unique<citybus::content::HeadlessGame>(dataDir_.string());
        game_->Load("Giris");
        prompt_ = game_->engine().FindObjectOfType<RateGame>();
        Frames(2);
    }
    // The third start of a fresh player, without three program starts: the counter at 2 and the
    // title loaded again as a new run would.
    void ThirdStartOfAFreshPlayer() {
        if (!game_) Start();
        // Also drops isAppRated, which a previous round may have set to 1 and which would keep the
        // prompt away. The counter then goes from 2 to 3 on the load, the first start that shows
        // the prompt.
        engine::PlayerPrefs::DeleteAll();
        engine::PlayerPrefs::SetInt("gameOpenCounter", 2);
        // Leaves Events() with this round's events only; removing a file that does not exist is no
        // error.
        fs::remove(dataDir_ / "analytics.jsonl");
        GameManager::ResetRun();
        game_->Load("Giris");
        prompt_ = game_->engine().FindObjectOfType<RateGame>();
        Frames(2);
        ASSERT_TRUE(Shown("Main Panel"));
    }
    void Frames(int n) { game_->engine().RunFrames(n, 1.0f / 60.0f); }
    // Kept by handle: the prompt's object is inactive once closed.
    RateGame& Prompt() { return *prompt_; }
    bool Shown(const char* name) { return engine::GameObject::Find(name) != nullptr; }
    // Insists that the button is on screen and interactable, so a test cannot press what a player
    // could not. A failed ASSERT leaves only this function, and the calling test carries on.
    void Press(const char* name) {
        engine::GameObject* o = engine::GameObject::Find(name);
        ASSERT_NE(o, nullptr) << name << " is not on screen";
        auto* b = o->GetComponent<engine::Button>();
        ASSERT_TRUE(b && b->IsInteractable()) << name;
        b->Click();
        Frames(1);
    }
    // Finds active objects only, so the panel holding the field must be open before the call.
    engine::InputField& FieldNamed(const char* name) { return *engine::GameObject::Find(name)->GetComponent<engine::InputField>(); }
    // Gives -1 for a key that was never stored, which tells "not rated yet" from any stored value.
    int Pref(const char* key) { return engine::PlayerPrefs::GetInt(key, -1); }
    // The usage events so far, as "name=value".
    Strings Events() {
        // The value sits in the parameter named like the event: {"name": "rate_app", "parameters":
        // {"rate_app": 4}} becomes "rate_app=4". Strings are taken out directly because dump()
        // would put quotes round them. A file not yet written gives an empty list.
        Strings out;
        std::ifstream in(dataDir_ / "analytics.jsonl");
        for (std::string line; std::getline(in, line);) {
            auto j = nlohmann::json::parse(line);
            const auto& v = j["parameters"][j["name"].get<std::string>()];
            out.push_back(j["name"].get<std::string>() + "=" + (v.is_string() ? v.get<std::string>() : v.dump()));
        }
        return out;
    }
    // The star comes first, as RATE is not interactable until one is chosen.
    void RateWith(int stars) {
        Press(("Star " + std::to_string(stars)).c_str());
        Press("RATE");
    }
    // The feedback form's mail settings: the loopback server, its CA and the credential.
    void UseServer(const SmtpServer& server, const fs::path& ca, const char* password) {
        // To be called before the feedback panel opens, because the form shows on opening whether
        // mail is available.
        const fs::path config = dataDir_ / "feedback.json";
        fs::create_directories(dataDir_);
        // The temporary stream closes at the end of the statement, so the file is complete before
        // its path is handed over.
        std::ofstream(config) << nlohmann::json{{"host", "127.0.0.1"}, {"port", server.port()}, {"from", SmtpServer::kUser},
                                                {"to", "team@citybus.test"}, {"caFile", ca.string()},
                                                {"connectTimeoutSeconds", 5}, {"totalTimeoutSeconds", 10}}.dump();
        RateGame::SetMailConfigPath(config.string());
        ::setenv("CITYBUS_SMTP_PASSWORD", password, 1);
    }
    void WaitForSend() {
        // The mail travels in real time, which simulated frames do not advance, hence the sleep.
        // 2000 rounds of at least 5 ms give it 10 s or more, matching the total timeout in
        // UseServer.
        for (int i = 0; i < 2000 && Prompt().sending(); ++i) {
            Frames(1);  // the window keeps drawing meanwhile
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_FALSE(Prompt().sending());
    }
    std::string Status() { return Prompt().mailStatus->text; }

    fs::path dataDir_;
    std::unique_ptr<citybus::content::HeadlessGame> game_;
    // Nothing the game logs may hold the credential.
    bool LogHolds(const std::string& secret) const {
        for (const auto& e : log_.entries())
            if (e.message.find(secret) != std::string::npos) return true;
        return false;
    }

    engine::LogCapture log_;
    Strings opened_;
    engine::Ref<RateGame> prompt_;
};

TEST_F(RatingPrompt, ShowsFromTheThirdStartAndRateLaterMovesItThreeStartsOn) {
    for (int start = 1; start <= 2; ++start) {
        Start();
        EXPECT_FALSE(Shown("Main Panel")) << "start " << start;
        EXPECT_FALSE(Shown("Black")) << "start " << start;
    }
    Start();
    ASSERT_TRUE(Shown("Main Panel"));
    EXPECT_TRUE(Shown("Black"));
    EXPECT_FALSE(engine::GameObject::Find("RATE")->GetComponent<engine::Button>()->IsInteractable()) << "no star chosen yet";
    EXPECT_EQ(Pref("gameOpenCounter"), 3);
    // Coming back to the title is not another start.
    game_->Load("Giris");
    Frames(2);
    EXPECT_EQ(Pref("gameOpenCounter"), 3);

    Press("LATER");
    // Three starts on from the current one: 3 + 3 = 6, so starts 4 and 5 stay quiet and start 6
    // asks again.
    EXPECT_EQ(Pref("remindRating"), 6);
    EXPECT_FALSE(Shown("Rate Game"));
    EXPECT_EQ(Events(), Strings{"rate_type=Rate later"});
    for (int start = 4; start <= 5; ++start) {
        Start();
        EXPECT_FALSE(Shown("Main Panel")) << "start " << start;
    }
    Start();
    EXPECT_TRUE(Shown("Main Panel")) << "start 6";
}

TEST_F(RatingPrompt, StarsLightUpToTheChoiceAndFourOrMoreGoToTheStore) {
    for (int i = 0; i < 3; ++i) Start();
    Press("Star 4");
    for (int s = 1; s <= 5; ++s) {
        // The star's first child is what lights up; the star object itself stays active so that it
        // can still be pressed.
        engine::Transform* star = engine::GameObject::Find(("Star " + std::to_string(s)).c_str())->transform().GetChild(0);
        EXPECT_EQ(star->gameObject().activeSelf(), s <= 4) << "star " << s;
    }
    // Choosing fewer stars must also put out those lit before: star 3 was lit by the choice of 4.
    Press("Star 2");
    EXPECT_FALSE(engine::GameObject::Find("Star 3")->transform().GetChild(0)->gameObject().activeSelf());
    Press("Star 4");
    Press("RATE");
    EXPECT_TRUE(Shown("Rating Market Panel"));
    EXPECT_FALSE(Shown("Main Panel"));
    Press("OPEN STORE");
    EXPECT_EQ(opened_, Strings{"https://play.google.com/store/apps/details?id=com.orvane.citybus"});
    // Stored as soon as the store opens, before the prompt is closed, so quitting at this point
    // still counts as rated.
    EXPECT_EQ(Pref("isAppRated"), 1);
    EXPECT_TRUE(Shown("Rating Market Panel")) << "the prompt stays open";
    Press("CLOSE");
    EXPECT_FALSE(Shown("Rate Game"));
    EXPECT_EQ(Events(), (Strings{"rate_app=4", "rate_type=Rated and open Google Play", "rate_type=Rated and close"}));
    Start();
    EXPECT_FALSE(Shown("Main Panel")) << "rated: never again";
}

TEST_F(RatingPrompt, EveryCloseControlEndsThePromptForGood) {
    struct Case {
        // Four stars or more lead to the market panel and fewer to the feedback panel, so the
        // three rows close the prompt from each of its panels.
        int stars;  // 0: close from the star panel
        const char* close;
        const char* event;  // the close's own event, or ""
    } cases[] = {{0, "NO, THANKS", ""}, {5, "CLOSE", "rate_type=Rated and close"}, {3, "CLOSE", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.close) + " after " + std::to_string(c.stars) + " stars");
        // Every case ends with isAppRated at 1, so each needs a fresh player to see the prompt
        // again.
        ThirdStartOfAFreshPlayer();
        if (c.stars) {
            RateWith(c.stars);
            EXPECT_TRUE(Shown(c.stars >= 4 ? "Rating Market Panel" : "Feedback Panel"));
        }
        Press(c.close);
        EXPECT_EQ(Pref("isAppRated"), 1);
        EXPECT_FALSE(Shown("Rate Game"));
        Strings expected;
        if (c.stars) expected.push_back("rate_app=" + std::to_string(c.stars));
        // Tests the first character: an empty text means that closing adds no event of its own.
        if (*c.event) expected.push_back(c.event);
        EXPECT_EQ(Events(), expected);
    }
}

TEST_F(RatingPrompt, WithoutACredentialTheFormSaysMailIsUnavailable) {
    for (int i = 0; i < 3; ++i) Start();
    RateWith(2);
    ASSERT_TRUE(Shown("Feedback Panel"));
    EXPECT_EQ(Status(), RateGame::kMailUnavailable);
    EXPECT_FALSE(engine::GameObject::Find("SEND")->GetComponent<engine::Button>()->IsInteractable());
    // Sending the stars to the feedback form does not yet count as rated; that takes a sent mail
    // or a close.
    EXPECT_EQ(Pref("isAppRated"), -1);
}

#ifndef __EMSCRIPTEN__  // an SMTP server on loopback; the browser build cannot send mail
TEST_F(RatingPrompt, TheFeedbackMailGoesOutAndClosesThePrompt) {
    ASSERT_TRUE(TestCertificates::Get().ok);
    SmtpServer server;
    ASSERT_TRUE(server.running());
    for (int i = 0; i < 3; ++i) Start();
    UseServer(server, TestCertificates::Get().caA, SmtpServer::kPassword);
    RateWith(3);
    ASSERT_TRUE(Shown("Feedback Panel"));
    FieldNamed("Your e-mail address").SetText("player@example.org");
    // The escapes are the UTF-8 bytes of "ü" and "ß". The literal is split before the "e" because
    // a hex escape takes in every hex digit that follows, and "e" is one.
    FieldNamed("Your message").SetText("The roundabout is hard.\nGr\xC3\xBC\xC3\x9F" "e!");
    Press("SEND");
    EXPECT_EQ(Status(), "Sending…");
    EXPECT_TRUE(Prompt().sending());
    WaitForSend();

    auto mails = server.Mails();
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0]["subject"], "Feedback Mail (player@example.org)");
    EXPECT_EQ(mails[0]["tls"], true);
    const std::string body = mails[0]["body"];
    // Line ends are CRLF in the mail, including the one the player typed as a bare LF, while the
    // log entry checked below keeps LF.
    for (const char* part : {"Hi\r\nThis is a feedback message sent from your application.\r\n\r\nFeedback Data:\r\n----",
                             "\r\nUser mail: player@example.org\r\n", "\r\nPlatform: LinuxPlayer\r\n", "\r\nUser Rate: 3\r\n",
                             "\r\nFeedback Message:\r\n", "\r\nThe roundabout is hard.\r\nGr\xC3\xBC\xC3\x9F" "e!\r\n----"})
        EXPECT_NE(body.find(part), std::string::npos) << part;
    EXPECT_FALSE(Shown("Rate Game"));
    EXPECT_EQ(Pref("isAppRated"), 1);
    EXPECT_EQ(Events(), (Strings{"rate_app=3", "rate_type=Rated and send Feedback"}));
    EXPECT_TRUE(log_.Contains(engine::LogLevel::Info, "Mail send:\nHi\nThis is a feedback message"));
    EXPECT_FALSE(LogHolds(SmtpServer::kPassword));
}
#endif

#ifndef __EMSCRIPTEN__  // an SMTP server on loopback; the browser build cannot send mail
TEST_F(RatingPrompt, AFailedSendLeavesTheFormOpenWithTheReason) {
    ASSERT_TRUE(TestCertificates::Get().ok);
    // Each row spoils one thing and leaves the rest as in a successful send, so a failure points
    // at its cause.
    struct Case {
        const char* name;
        bool plainServer;
        bool otherCa;
        const char* password;
        const char* address;
    } cases[] = {
        {"no STARTTLS", true, false, SmtpServer::kPassword, "player@example.org"},
        {"another CA", false, true, SmtpServer::kPassword, "player@example.org"},
        {"a wrong password", false, false, "wrong", "player@example.org"},
        {"CR/LF in the address", false, false, SmtpServer::kPassword, "player@example.org\r\nBcc: victim@example.com"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new server for each case, so its mails and login attempts belong to this case alone.
        SmtpServer server(c.plainServer);
        ASSERT_TRUE(server.running());
        ThirdStartOfAFreshPlayer();
        UseServer(server, c.otherCa ? TestCertificates::Get().caB : TestCertificates::Get().caA, c.password);
        RateWith(1);
        FieldNamed("Your e-mail address").SetText(c.address);
        Press("SEND");
        WaitForSend();
        EXPECT_TRUE(server.Mails().empty());
        EXPECT_TRUE(Shown("Feedback Panel")) << "the prompt stays on the form";
        EXPECT_EQ(Pref("isAppRated"), -1);
        EXPECT_FALSE(Status().empty());
        EXPECT_NE(Status(), "Sending…");
        // In the third row this looks for the word "wrong" itself, so the status text for a
        // refused login cannot contain that word.
        EXPECT_EQ(Status().find(c.password), std::string::npos);
        EXPECT_TRUE(engine::GameObject::Find("SEND")->GetComponent<engine::Button>()->IsInteractable()) << "the player may try again";
        // True only for the last row, where server, CA and password are all right and just the
        // address is bad. Going through std::string compares the text and not the pointers.
        if (!c.plainServer && !c.otherCa && std::string(c.password) == SmtpServer::kPassword) {
            EXPECT_EQ(Status(), RateGame::kBadAddress);
            EXPECT_TRUE(server.AuthAttempts().empty()) << "refused before connecting";
        }
        EXPECT_FALSE(log_.Contains(engine::LogLevel::Info, "Mail send:"));
        EXPECT_FALSE(LogHolds(SmtpServer::kPassword));
    }
}
#endif

}  // namespace
