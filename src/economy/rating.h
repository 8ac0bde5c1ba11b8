// The rating prompt and what it reports. Three components of the title scene:
//
// - GameManager counts the starts of the game ("gameOpenCounter") and hands the count to the
//   prompt. It counts once per run of the program: coming back to the title is not a start.
// - RateGame, the prompt: shown when the count has reached "remindRating" and the player has not
//   rated ("isAppRated" = 1 ends it for good). Stars 1 to 5, then the store page (4 or more) or a
//   feedback form that goes out as a mail (fewer). "Rate later" moves the next showing on by the
//   interval. The feedback mail is sent on a worker thread while the window keeps drawing
//   ("Sending…"); its outcome comes back on the main thread: sent, the prompt closes; failed, the
//   form stays with the reason shown and "isAppRated" unset.
// - AnalyticsManager sends the stars and the player's choice as custom events.
//
// The mail's endpoint, sender and recipient are config/feedback.json; the credential comes from
// the environment or the data dir (engine::mail). Without a credential the form says mail is
// unavailable.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"
#include "platform/mail/mail.h"

namespace engine {
class Button;
class GameObject;
class InputField;
class Text;
}  // namespace engine

class AnalyticsManager : public engine::Component {
public:
    // "rate_app" with "rate_app" = stars.
    static void ReportRateApp(std::int32_t stars);
    // "rate_type" with "rate_type" = type.
    static void ReportRateType(const std::string& type);

    static void Reflect(engine::Reflector<AnalyticsManager>& r);
};

class RateGame : public engine::Component {
public:
    // The four choices as "rate_type" reports them.
    static constexpr const char* kRateLater = "Rate later";
    static constexpr const char* kRatedAndClose = "Rated and close";
    static constexpr const char* kRatedAndOpenStore = "Rated and open Google Play";
    static constexpr const char* kRatedAndSendFeedback = "Rated and send Feedback";

    // Texts the form shows.
    static constexpr const char* kSending = "Sending…";
    static constexpr const char* kMailUnavailable = "Feedback mail is unavailable: no mail account is set up.";
    static constexpr const char* kBadAddress = "Please enter one e-mail address, such as name@example.com.";

    std::string link;              // the store's page of the game
    std::int32_t remindRating = 0;  // starts until the first showing, and between reminders
    std::vector<engine::Ref<engine::Button>> starButton;
    engine::Ref<engine::GameObject> mainPanel;
    engine::Ref<engine::Button> acceptButton;
    engine::Ref<engine::GameObject> ratingMarketPanel;
    engine::Ref<engine::GameObject> feedBackPanel;
    engine::Ref<engine::InputField> userMail;
    engine::Ref<engine::InputField> userMessage;
    engine::Ref<engine::GameObject> black;
    // The form's state line ("Sending…", why a send failed) and its send button.
    engine::Ref<engine::Text> mailStatus;
    engine::Ref<engine::Button> sendButton;

    void Init(std::int32_t gameOpenCounter);
    void RateApplication(std::int32_t rate);
    void AcceptRating();
    void ShowRateMarket();
    void ShowFeedBack();
    void RateLater();
    void CloseWindow(bool isRated);
    void RateMarket();
    void SendMail();

    std::int32_t ratedApp() const { return ratedApp_; }
    bool sending() const { return sending_; }
    // Where config/feedback.json is read from; the asset root's when empty (tests point elsewhere).
    static void SetMailConfigPath(std::string path);

    static void Reflect(engine::Reflector<RateGame>& r);

private:
    void LoadMailSettings();
    bool MailAvailable() const;
    void SetStatus(const std::string& text);
    void MailDone(const engine::mail::SendResult& result, const std::string& body);

    std::int32_t ratedApp_ = 0;
    bool sending_ = false;
    bool mailLoaded_ = false;
    std::optional<engine::mail::MailConfig> mailConfig_;
    std::optional<std::string> credential_;  // never logged or shown
};

class GameManager : public engine::Component {
public:
    engine::Ref<RateGame> rateGame;

    void Start() override;
    // The count of this run, 0 before the first title (tests reset it to play several runs).
    static std::int32_t countThisRun() { return countThisRun_; }
    static void ResetRun() { countThisRun_ = 0; }

    static void Reflect(engine::Reflector<GameManager>& r);

private:
    static inline std::int32_t countThisRun_ = 0;
};

namespace Orvane::Controllers {

// GameManager, RateGame and AnalyticsManager, under their own names.
void RegisterRatingTypes(engine::TypeRegistry& types);

}  // namespace Orvane::Controllers
