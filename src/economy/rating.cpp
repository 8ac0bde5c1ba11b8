/*
 * Turns the saved count of starts into a decision to ask for a rating, then routes the answer.
 * GameManager::Start passes the count to RateGame::Init, which puts the panels in their first
 * state. A star press stores the rate that AcceptRating later reads to choose between the store
 * panel and the feedback form. Three preference entries carry the count, the next threshold and
 * the rated flag from one run to the next, while the form's mail settings and its sending flag
 * live only in the prompt.
 */
#include "economy/rating.h"

#include "platform/analytics/analytics.h"
#include "platform/core/application.h"
#include "platform/core/engine.h"
#include "platform/core/format.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/prefs.h"
#include "platform/ui/ui.h"

namespace {

constexpr const char* kGameOpenCounter = "gameOpenCounter";
constexpr const char* kRemindRating = "remindRating";
constexpr const char* kIsAppRated = "isAppRated";
constexpr const char* kRule = "----------------------------------------";

// Shared by every prompt. LoadMailSettings reads it once per prompt, so a path set after that has
// no effect on that prompt.
std::string mailConfigPath;

// An unset or dead reference is skipped, so a prompt without one of its panels still works.
void SetActive(const engine::Ref<engine::GameObject>& o, bool active) {
    if (engine::GameObject* g = o.get()) g->SetActive(active);
}

const char* PlatformName(engine::RuntimePlatform p) {
    switch (p) {
        case engine::RuntimePlatform::LinuxPlayer: return "LinuxPlayer";
        case engine::RuntimePlatform::WindowsPlayer: return "WindowsPlayer";
        case engine::RuntimePlatform::OSXPlayer: return "OSXPlayer";
        case engine::RuntimePlatform::Android: return "Android";
        case engine::RuntimePlatform::IPhonePlayer: return "IPhonePlayer";
        case engine::RuntimePlatform::WebGLPlayer: return "WebGLPlayer";
    }
    // Reached for a value outside the cases above, so the mail always has a platform name.
    return "Unknown";
}

}  // namespace

// ---- AnalyticsManager ---------------------------------------------------------------------------

void AnalyticsManager::ReportRateApp(std::int32_t stars) {
    engine::analytics::Analytics::CustomEvent("rate_app", {{"rate_app", std::int64_t{stars}}});
}

void AnalyticsManager::ReportRateType(const std::string& type) {
    engine::analytics::Analytics::CustomEvent("rate_type", {{"rate_type", type}});
}

void AnalyticsManager::Reflect(engine::Reflector<AnalyticsManager>&) {}

// ---- GameManager ----------------------------------------------------------------------------------

void GameManager::Reflect(engine::Reflector<GameManager>& r) { r.Field("rateGame", &GameManager::rateGame); }

void GameManager::Start() {
    // The count is static and outlives the scene, so only the first Start of a run raises the
    // entry. With 4 stored, that Start writes 5; a return to the title skips the block and passes
    // 5 to the prompt again.
    if (countThisRun_ == 0) {
        countThisRun_ = engine::PlayerPrefs::GetInt(kGameOpenCounter, 0) + 1;
        engine::PlayerPrefs::SetInt(kGameOpenCounter, countThisRun_);
    }
    if (RateGame* prompt = rateGame.get()) prompt->Init(countThisRun_);
}

// ---- RateGame --------------------------------------------------------------------------------------

void RateGame::Reflect(engine::Reflector<RateGame>& r) {
    // Init, ShowRateMarket and ShowFeedBack are not bound here: GameManager and AcceptRating call
    // them from code.
    r.Field("link", &RateGame::link)
        .Field("remindRating", &RateGame::remindRating)
        .Field("starButton", &RateGame::starButton)
        .Field("mainPanel", &RateGame::mainPanel)
        .Field("acceptButton", &RateGame::acceptButton)
        .Field("ratingMarketPanel", &RateGame::ratingMarketPanel)
        .Field("feedBackPanel", &RateGame::feedBackPanel)
        .Field("userMail", &RateGame::userMail)
        .Field("userMessage", &RateGame::userMessage)
        .Field("black", &RateGame::black)
        .Field("mailStatus", &RateGame::mailStatus)
        .Field("sendButton", &RateGame::sendButton)
        .Method("RateApplication", &RateGame::RateApplication)
        .Method("AcceptRating", &RateGame::AcceptRating)
        .Method("RateLater", &RateGame::RateLater)
        .Method("CloseWindow", &RateGame::CloseWindow)
        .Method("RateMarket", &RateGame::RateMarket)
        .Method("SendMail", &RateGame::SendMail);
}

void RateGame::SetMailConfigPath(std::string path) { mailConfigPath = std::move(path); }

void RateGame::Init(std::int32_t gameOpenCounter) {
    // Until "Rate later" has stored a threshold, the component's own field is the threshold.
    const std::int32_t remind = engine::PlayerPrefs::GetInt(kRemindRating, remindRating);
    const bool rated = engine::PlayerPrefs::GetInt(kIsAppRated, 0) == 1;
    engine::Debug::Log("Game open: " + engine::Format::Int(gameOpenCounter) + ", remind rating: " + engine::Format::Int(remind) +
                       ", is app rated: " + (rated ? "True" : "False"));
    // The threshold is met by any count at or above it, so a prompt left without a choice shows
    // again at the next start. With a threshold of 3, starts 1 and 2 hide it and start 3 shows it.
    if (remind <= gameOpenCounter && !rated) {
        ratedApp_ = 0;
        RateApplication(0);
        SetActive(mainPanel, true);
        SetActive(black, true);
        // RateApplication(0) darkens the stars but leaves this button alone, so it is disabled
        // here until a star is chosen.
        if (engine::Button* accept = acceptButton.get()) accept->interactable = false;
    } else {
        SetActive(black, false);
        SetActive(mainPanel, false);
    }
    // Both follow-up panels start hidden on either path; AcceptRating opens one of them.
    SetActive(ratingMarketPanel, false);
    SetActive(feedBackPanel, false);
}

void RateGame::RateApplication(std::int32_t rate) {
    ratedApp_ = rate;
    for (size_t i = 0; i < starButton.size(); ++i) {
        engine::Button* star = starButton[i].get();
        if (!star) continue;
        // Indices count from 0, so a rate of 3 lights stars 0, 1 and 2 and darkens the rest. Only
        // a star's children are switched, which keeps the button itself active and able to take
        // another press.
        const bool lit = static_cast<std::int32_t>(i) < rate;
        engine::Transform& t = star->transform();
        for (int k = 0; k < t.childCount(); ++k) t.GetChild(k)->gameObject().SetActive(lit);
    }
    if (rate >= 1)
        if (engine::Button* accept = acceptButton.get()) accept->interactable = true;
}

void RateGame::AcceptRating() {
    AnalyticsManager::ReportRateApp(ratedApp_);
    // 4 and 5 stars lead to the store panel, 1 to 3 to the feedback form.
    if (ratedApp_ >= 4) ShowRateMarket();
    else ShowFeedBack();
}

void RateGame::ShowRateMarket() {
    SetActive(mainPanel, false);
    SetActive(ratingMarketPanel, true);
}

void RateGame::ShowFeedBack() {
    SetActive(mainPanel, false);
    SetActive(feedBackPanel, true);
    LoadMailSettings();
    // Checked as the form opens, so the player learns that mail is unavailable before writing a
    // message.
    if (!MailAvailable()) {
        SetStatus(kMailUnavailable);
        if (engine::Button* send = sendButton.get()) send->interactable = false;
    }
}

void RateGame::RateLater() {
    AnalyticsManager::ReportRateType(kRateLater);
    // Moves the stored threshold, not the current count. With an interval of 3 the first call
    // stores 6 and the next 9; "isAppRated" stays unset, so the prompt can return.
    engine::PlayerPrefs::SetInt(kRemindRating, engine::PlayerPrefs::GetInt(kRemindRating, remindRating) + remindRating);
    gameObject().SetActive(false);
}

// `isRated` decides only whether the choice is reported. Either value hides the prompt and sets
// "isAppRated", which stops later showings.
void RateGame::CloseWindow(bool isRated) {
    if (isRated) AnalyticsManager::ReportRateType(kRatedAndClose);
    gameObject().SetActive(false);
    engine::PlayerPrefs::SetInt(kIsAppRated, 1);
}

void RateGame::RateMarket() {
    AnalyticsManager::ReportRateType(kRatedAndOpenStore);
    engine::Application::OpenURL(link);
    engine::PlayerPrefs::SetInt(kIsAppRated, 1);
}

void RateGame::LoadMailSettings() {
    if (mailLoaded_) return;
    // Set before loading, so a missing configuration or credential is not looked up again by this
    // prompt.
    mailLoaded_ = true;
    const std::string path = mailConfigPath.empty() ? engine::Engine::Get().assetRoot() + "/config/feedback.json" : mailConfigPath;
    mailConfig_ = engine::mail::LoadMailConfig(path);
    engine::PreferenceStore* prefs = engine::PreferenceStore::Current();
    // The credential is sought only once a configuration was read, since the configuration names
    // where to look. No preference store means an empty data dir.
    if (mailConfig_) credential_ = engine::mail::LoadCredential(*mailConfig_, prefs ? prefs->dataDir() : std::filesystem::path());
    if (mailConfig_ && !credential_)
        engine::Debug::LogWarning("feedback mail: no credential in $" + mailConfig_->credentialEnv + " or the data dir's " +
                                  mailConfig_->credentialFile + "; mail is unavailable");
}

bool RateGame::MailAvailable() const { return mailConfig_ && credential_ && engine::mail::MailSender::Current(); }

void RateGame::SetStatus(const std::string& text) {
    if (engine::Text* t = mailStatus.get()) t->text = text;
}

void RateGame::SendMail() {
    // A second press while a mail is on its way does nothing; MailDone lifts the guard.
    if (sending_) return;
    AnalyticsManager::ReportRateType(kRatedAndSendFeedback);
    LoadMailSettings();
    // Past this check the configuration, credential and sender all exist, which the dereferences
    // in the Send call below rely on.
    if (!MailAvailable()) return SetStatus(kMailUnavailable);
    const std::string address = userMail ? userMail->text() : std::string();
    // The address goes into the subject: one address and nothing that could start a header.
    if (!engine::mail::IsSingleAddress(address)) return SetStatus(kBadAddress);

    const std::string message = userMessage ? userMessage->text() : std::string();
    std::string body = "Hi\nThis is a feedback message sent from your application.\n\nFeedback Data:\n";
    body += std::string(kRule) + "\n";
    body += "User mail: " + address + "\n";
    body += "Company: " + engine::Application::companyName() + "\n";
    body += "Product: " + engine::Application::productName() + "\n";
    body += "Bundle identifier: " + engine::Application::identifier() + "\n";
    body += "App version: " + engine::Application::version() + "\n";
    body += "Engine version: citybus engine " + engine::Application::version() + "\n";
    body += "Device language: " + engine::Application::systemLanguage() + "\n";
    body += std::string("Platform: ") + PlatformName(engine::Application::platform()) + "\n";
    body += "User Rate: " + engine::Format::Int(ratedApp_) + "\n";
    body += std::string(kRule) + "\nFeedback Message:\n" + kRule + "\n" + message + "\n" + kRule + "\n";

    // The body is copied into the message because the callback needs its own copy for the log.
    engine::mail::Message mail{mailConfig_->from, mailConfig_->to, "Feedback Mail (" + address + ")", body};
    sending_ = true;
    SetStatus(kSending);
    if (engine::Button* send = sendButton.get()) send->interactable = false;
    // The callback runs on the main thread, and only while this prompt exists.
    engine::mail::MailSender::Current()->Send(*this, *mailConfig_, *credential_, std::move(mail),
                                              [this, body](const engine::mail::SendResult& r) { MailDone(r, body); });
}

void RateGame::MailDone(const engine::mail::SendResult& result, const std::string& body) {
    // The guard and the button are released on both outcomes, before the result is examined, so a
    // failed mail can be sent again.
    sending_ = false;
    if (engine::Button* send = sendButton.get()) send->interactable = true;
    if (!result.ok) {
        // The prompt stays on the form, "isAppRated" unset, so the player can try again.
        engine::Debug::LogError("feedback mail not sent: " + result.error);
        SetStatus("The mail could not be sent: " + result.error + ". Please try again.");
        return;
    }
    SetStatus("");
    engine::Debug::Log("Mail send:\n" + body);
    // False, because SendMail has already reported the feedback choice; a second report would
    // count the player twice.
    CloseWindow(false);
}

namespace Orvane::Controllers {

void RegisterRatingTypes(engine::TypeRegistry& types) {
    types.Register<GameManager>("GameManager");
    types.Register<RateGame>("RateGame");
    types.Register<AnalyticsManager>("AnalyticsManager");
}

}  // namespace Orvane::Controllers
