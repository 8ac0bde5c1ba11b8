// Mail submission: plain-text mails sent over SMTP with libcurl, the safe form only.
//
// Port 587 (or the configured port) with STARTTLS required: a server that does not offer it ends
// the send before anything is written in the clear. The server certificate and host name are
// verified, against the system's CA store or a configured CA file. The sender account
// authenticates. Connect and total time-outs bound every send, so a dead server cannot hang it.
//
// The endpoint, the sender and the recipient are configuration (config/feedback.json); the
// credential comes from the environment or a file in the data dir and is never logged or shown.
//
// Sending runs on a worker thread while the frame loop goes on; MailSender (an engine system)
// hands each outcome to its callback on the main thread, in the frame's update phase.
#pragma once

#include <atomic>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/object.h"

namespace engine {
class Component;
}

namespace engine::mail {

struct MailConfig {
    std::string host;          // the submission server's name (checked against its certificate)
    int port = 587;
    std::string from;          // the sender account's address
    std::string to;            // the recipient
    std::string username;      // the login; the sender's address when empty
    std::string caFile;        // a PEM file of trusted CAs; the system's store when empty
    long connectTimeoutSeconds = 10;
    long totalTimeoutSeconds = 30;
    // Where the credential is looked for, in this order.
    std::string credentialEnv = "CITYBUS_SMTP_PASSWORD";
    std::string credentialFile = "smtp_password";  // under the data dir
};

// The configuration of a file; null (with the reason logged) when it cannot be read or a value is
// missing or wrong. The sender and the recipient must each be one address.
std::optional<MailConfig> LoadMailConfig(const std::string& path);
std::optional<MailConfig> ParseMailConfig(const std::string& text, const std::string& origin);

// The credential: the environment variable when set and non-empty, else the first line of the
// file in `dataDir`; null when neither has one. The value is never logged.
std::optional<std::string> LoadCredential(const MailConfig& config, const std::filesystem::path& dataDir);

// One address and nothing else: local@domain, valid UTF-8, no control characters, no spaces, no
// display name, no list, no comment, no brackets or quotes. What a header may safely carry.
bool IsSingleAddress(std::string_view text);

// The text as one header value: unchanged when it is printable ASCII, else RFC 2047 encoded words
// ("=?UTF-8?B?…?="), each within the line length limit and never splitting a character.
std::string EncodeHeaderText(std::string_view utf8);

// The body as quoted-printable UTF-8 with CRLF line ends (any LF, CR or CRLF in the text ends a
// line; long lines get soft breaks).
std::string EncodeBody(std::string_view utf8);

struct Message {
    std::string from;
    std::string to;
    std::string subject;  // UTF-8
    std::string body;     // UTF-8, lines ended by "\n"
};

// The complete message (headers and body, CRLF lines), or null when the sender or recipient is
// not a single address or the subject holds a control character.
std::optional<std::string> ComposeMessage(const Message& message, std::time_t date);

struct SendResult {
    bool ok = false;
    std::string error;  // why not, for the log and the player; never holds the credential
};

// Sends at once on the calling thread (the worker's body; tests). Blocks up to the time-outs.
SendResult SendNow(const MailConfig& config, const std::string& credential, const Message& message);

// The worker threads and the hand-over to the main thread. Owned by its creator, which adds it to
// the engine (done here); its destruction waits for sends still running (bounded by their
// time-outs). The newest sender is current.
class MailSender : public EngineSystem {
public:
    explicit MailSender(Engine& engine);
    ~MailSender() override;
    MailSender(const MailSender&) = delete;
    MailSender& operator=(const MailSender&) = delete;

    static MailSender* Current();

    // Starts a send; `done` runs on the main thread once it ends, while `owner` lives.
    void Send(Component& owner, MailConfig config, std::string credential, Message message,
              std::function<void(const SendResult&)> done);
    // Sends started and not yet handed back.
    int running() const { return static_cast<int>(jobs_.size()); }

    void OnFrameUpdate(float deltaTime) override;

private:
    struct Job {
        std::thread worker;
        std::atomic<bool> finished{false};
        SendResult result;
        Ref<Component> owner;
        std::function<void(const SendResult&)> done;
    };

    Engine& engine_;
    std::vector<std::unique_ptr<Job>> jobs_;
};

}  // namespace engine::mail
