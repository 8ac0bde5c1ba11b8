// The configuration, the credential, the SMTP session through libcurl and the worker threads.
#ifndef CITYBUS_MAIL_WITHOUT_CURL
#include <curl/curl.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/mail/mail.h"

namespace engine::mail {

namespace {

// The most recently built sender. A destructor clears it only when it still points to that object,
// so destroying an older sender leaves the newer one current.
MailSender* currentSender = nullptr;

}  // namespace

// ---- configuration --------------------------------------------------------------------------------

std::optional<MailConfig> ParseMailConfig(const std::string& text, const std::string& origin) {
    using nlohmann::json;
    // With exceptions turned off, a syntax error comes back as a discarded value, which the next
    // line turns into a logged refusal.
    json root = json::parse(text, nullptr, false);
    if (root.is_discarded() || !root.is_object()) {
        Debug::LogError(origin + ": not a JSON object; feedback mail is unavailable");
        return std::nullopt;
    }
    // Starts from the struct's defaults; keys found in the file replace them, so only host, from
    // and to must be given.
    MailConfig c;
    auto bad = [&](const std::string& key, const std::string& what) {
        Debug::LogError(origin + ": '" + key + "': " + what + "; feedback mail is unavailable");
        return std::nullopt;
    };
    for (auto it = root.begin(); it != root.end(); ++it) {
        const std::string& k = it.key();
        const json& v = it.value();
        std::string* text = k == "host" ? &c.host : k == "from" ? &c.from : k == "to" ? &c.to : k == "username" ? &c.username
                          : k == "caFile" ? &c.caFile : k == "credentialEnv" ? &c.credentialEnv
                          : k == "credentialFile" ? &c.credentialFile : nullptr;
        // At most one of the two pointers is set for a key, so all text keys share one type check
        // and both time-outs share one range check.
        long* seconds = k == "connectTimeoutSeconds" ? &c.connectTimeoutSeconds : k == "totalTimeoutSeconds" ? &c.totalTimeoutSeconds : nullptr;
        if (text) {
            if (!v.is_string()) return bad(k, "expected a text");
            *text = v.get<std::string>();
        } else if (seconds) {
            if (!v.is_number_integer() || v.get<long>() < 1 || v.get<long>() > 600) return bad(k, "expected 1 to 600 seconds");
            *seconds = v.get<long>();
        } else if (k == "port") {
            if (!v.is_number_integer() || v.get<int>() < 1 || v.get<int>() > 65535) return bad(k, "expected a port number");
            c.port = v.get<int>();
        } else if (k == "password" || k == "credential") {
            // A secret in a file that ships with the game is a leak; refuse it rather than use it.
            return bad(k, "the credential must not be in this file (use the environment or the data dir)");
        } else {
            // An unknown key does not end the load. A misspelt required key still does, because
            // its field stays empty and fails a check below.
            Debug::LogWarning(origin + ": unknown key '" + k + "' ignored");
        }
    }
    // The host is pasted into the URL in front of ":" and the port, so characters that would
    // change how the URL splits are refused. "name:25" fails here; the port has its own key.
    if (c.host.empty() || c.host.find_first_of("/:@ \t\r\n") != std::string::npos) return bad("host", "expected a host name");
    if (!IsSingleAddress(c.from)) return bad("from", "expected one e-mail address");
    if (!IsSingleAddress(c.to)) return bad("to", "expected one e-mail address");
    // Compared once every key is read, since either value may come from the defaults: a connect
    // time-out of 40 alone is refused against the default total of 30.
    if (c.totalTimeoutSeconds < c.connectTimeoutSeconds) return bad("totalTimeoutSeconds", "shorter than the connect time-out");
    // An empty name passes and simply turns off the file lookup in LoadCredential.
    if (c.credentialFile.find('/') != std::string::npos || c.credentialFile == "..")
        return bad("credentialFile", "expected a file name inside the data dir");
    return c;
}

std::optional<MailConfig> LoadMailConfig(const std::string& path) {
    std::ifstream in(path);
    if (!in) {
        Debug::LogError(path + ": cannot be read; feedback mail is unavailable");
        return std::nullopt;
    }
    std::stringstream text;
    // An empty file gives an empty text, which ParseMailConfig refuses as not being a JSON object.
    text << in.rdbuf();
    return ParseMailConfig(text.str(), path);
}

// A variable that is set but empty counts as absent, so the file is tried next. An empty
// credentialEnv skips the environment altogether.
std::optional<std::string> LoadCredential(const MailConfig& config, const std::filesystem::path& dataDir) {
    if (!config.credentialEnv.empty())
        if (const char* env = std::getenv(config.credentialEnv.c_str()); env && *env) return std::string(env);
    if (config.credentialFile.empty() || dataDir.empty()) return std::nullopt;
    std::ifstream in(dataDir / config.credentialFile);
    std::string line;
    if (!in || !std::getline(in, line)) return std::nullopt;
    // getline leaves the CR of a CRLF file on the line, and it would become part of the password.
    // Spaces are kept as they are.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) return std::nullopt;
    return line;
}

// ---- one SMTP session ---------------------------------------------------------------------------------

#ifdef CITYBUS_MAIL_WITHOUT_CURL

SendResult SendNow(const MailConfig&, const std::string&, const Message&) {
    return {false, "mail cannot be sent from this build"};
}

#else

namespace {

// How far libcurl has read into the message. It only points to the text, which must outlive the
// transfer.
struct Upload {
    const std::string* text;
    size_t offset = 0;
};

// libcurl calls this repeatedly for the next piece. With a 1000-byte buffer, a 1500-byte message
// goes out as 1000, then 500, then 0, and the 0 tells libcurl that the message is complete.
size_t ReadBody(char* buffer, size_t size, size_t count, void* user) {
    auto* up = static_cast<Upload*>(user);
    const size_t n = std::min(size * count, up->text->size() - up->offset);
    std::memcpy(buffer, up->text->data() + up->offset, n);
    up->offset += n;
    return n;
}

// Common failures get a fixed sentence fit for the player; other codes get libcurl's own text,
// with the error buffer's detail in brackets when there is one.
std::string Describe(CURLcode code, const char* detail) {
    switch (code) {
        case CURLE_USE_SSL_FAILED: return "the mail server does not offer an encrypted connection";
        case CURLE_PEER_FAILED_VERIFICATION: return "the mail server's certificate is not trusted";
        case CURLE_LOGIN_DENIED: return "the mail account's login was refused";
        case CURLE_OPERATION_TIMEDOUT: return "the mail server did not answer in time";
        case CURLE_COULDNT_CONNECT:
        case CURLE_COULDNT_RESOLVE_HOST: return "the mail server cannot be reached";
        default: break;
    }
    std::string text = curl_easy_strerror(code);
    if (detail && *detail) text += std::string(" (") + detail + ")";
    return text;
}

}  // namespace

SendResult SendNow(const MailConfig& config, const std::string& credential, const Message& message) {
    // Composed before the handle exists, so a refused message returns with nothing to release.
    std::optional<std::string> text = ComposeMessage(message, std::time(nullptr));
    if (!text) return {false, "the mail's addresses or subject are not acceptable"};
    CURL* curl = curl_easy_init();
    if (!curl) return {false, "the mail library cannot start"};

    const std::string url = "smtp://" + config.host + ":" + std::to_string(config.port);
    const std::string from = "<" + message.from + ">";
    const std::string to = "<" + message.to + ">";
    const std::string& user = config.username.empty() ? message.from : config.username;
    // libcurl does not copy the recipient list, the upload state or the error buffer, so all three
    // must stay alive until curl_easy_perform returns.
    curl_slist* rcpt = curl_slist_append(nullptr, to.c_str());
    Upload upload{&*text};
    char detail[CURL_ERROR_SIZE] = "";

    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // Plain smtp:// plus STARTTLS required: no other protocol, no redirect, no plain-text fallback.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "smtp");
    curl_easy_setopt(curl, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    // The value 2 requires the certificate to match the host name; VERIFYPEER alone checks only
    // its chain of trust.
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!config.caFile.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, config.caFile.c_str());
    curl_easy_setopt(curl, CURLOPT_USERNAME, user.c_str());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, credential.c_str());
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, from.c_str());
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, rcpt);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, ReadBody);
    curl_easy_setopt(curl, CURLOPT_READDATA, &upload);
    // Upload mode is what makes libcurl submit a mail over SMTP, pulling its text through
    // ReadBody.
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, config.connectTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, config.totalTimeoutSeconds);
    // Worker threads must not be interrupted by the resolver's alarm signal.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, detail);

    const CURLcode code = curl_easy_perform(curl);
    // The list and handle can go before the result is read: `code` and `detail` are locals that
    // libcurl no longer needs.
    curl_slist_free_all(rcpt);
    curl_easy_cleanup(curl);
    if (code == CURLE_OK) return {true, ""};
    return {false, Describe(code, detail)};
}

#endif  // CITYBUS_MAIL_WITHOUT_CURL

// ---- the worker threads -------------------------------------------------------------------------------

MailSender::MailSender(Engine& engine) : engine_(engine) {
#ifndef CITYBUS_MAIL_WITHOUT_CURL
    // Not thread-safe itself: done once on the main thread before any worker starts.
    curl_global_init(CURL_GLOBAL_DEFAULT);
#endif
    engine_.AddSystem(this);
    currentSender = this;
}

// Joins come first, because each worker writes into its Job through a raw pointer and destroying a
// joinable thread would end the program. Outcomes not yet handed back are dropped without their
// callbacks. libcurl's global cleanup comes last, when none of this sender's workers can still be
// using it.
MailSender::~MailSender() {
    for (auto& job : jobs_)
        if (job->worker.joinable()) job->worker.join();
    jobs_.clear();
    engine_.RemoveSystem(this);
    if (currentSender == this) currentSender = nullptr;
#ifndef CITYBUS_MAIL_WITHOUT_CURL
    curl_global_cleanup();
#endif
}

MailSender* MailSender::Current() { return currentSender; }

void MailSender::Send(Component& owner, MailConfig config, std::string credential, Message message,
                      std::function<void(const SendResult&)> done) {
    auto job = std::make_unique<Job>();
    job->owner = &owner;
    job->done = std::move(done);
    // The Job lives on the heap, so this pointer stays good while its unique_ptr moves into and
    // within jobs_.
    Job* raw = job.get();
#ifdef CITYBUS_MAIL_WITHOUT_CURL
    // No worker: the outcome is known at once and still handed back on a later frame.
    raw->result = SendNow(config, credential, message);
    raw->finished.store(true, std::memory_order_release);
    jobs_.push_back(std::move(job));
    return;
#endif
    // The worker owns copies of everything it reads; it touches the job only to leave its result.
    job->worker = std::thread([raw, config = std::move(config), credential = std::move(credential), message = std::move(message)] {
        SendResult r = SendNow(config, credential, message);
        raw->result = std::move(r);
        // Set last, after the result is written: the release store pairs with the acquire load in
        // OnFrameUpdate, so a main thread that sees true also sees the whole result.
        raw->finished.store(true, std::memory_order_release);
    });
    jobs_.push_back(std::move(job));
}

void MailSender::OnFrameUpdate(float) {
    // Finished jobs leave the list before their callbacks run: a callback may start another send.
    std::vector<std::unique_ptr<Job>> finished;
    for (auto& job : jobs_)
        if (job->finished.load(std::memory_order_acquire)) finished.push_back(std::move(job));
    // Moving a job out leaves a null entry in jobs_; these are removed before any callback can
    // call Send or running().
    std::erase(jobs_, nullptr);
    for (auto& job : finished) {
        // The flag is the worker's last step, so this join hardly waits. It comes before the owner
        // check, since the thread must be joined even when the outcome is dropped.
        if (job->worker.joinable()) job->worker.join();
        Component* owner = job->owner.get();
        // An owner destroyed during the send gets no callback, so `done` may rely on it being
        // alive.
        if (!owner || owner->isDestroyed() || owner->gameObject().isDestroyed() || !job->done) continue;
        // A standard exception is caught per job, so one failing callback does not keep the other
        // finished jobs from being handed back.
        try {
            job->done(job->result);
        } catch (const std::exception& e) {
            Debug::LogError(std::string("[mail] a send's callback failed: ") + e.what());
        }
    }
}

}  // namespace engine::mail
