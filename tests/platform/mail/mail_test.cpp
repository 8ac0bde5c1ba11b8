/*
 * Checks mail text handling first and real delivery afterwards. The early tests need no network:
 * they feed address, header, body and configuration text to the mail functions and compare what
 * comes back. The SMTP tests start a local server process for each delivery, point a config at its
 * port and then read back what that server recorded, so a pass means that the message really
 * crossed a TLS connection. The last test hands two sends to a MailSender and keeps running engine
 * frames, since outcomes are delivered from the frame loop.
 */
#include "platform/mail/mail.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/core/core.h"
#include "platform/mail/smtp_fixture.h"
#include "support/engine_fixture.h"

namespace {

namespace mail = engine::mail;
using testing_support::SmtpServer;
using testing_support::TestCertificates;

// UTF-8 letters pass on both sides of the @, while a domain without a dot, such as a@b, is
// refused.
TEST(MailAddress, OneAddressAndNothingElse) {
    for (const char* good : {"a@b.co", "first.last+tag@example.com", "j\xC3\xBCrgen@ex\xC3\xA4mple.de", "o'neil@mail.example.org"})
        EXPECT_TRUE(mail::IsSingleAddress(good)) << good;
    // Line breaks must fail even at the very end, because an address goes into header lines.
    // Display names, comments, quoted local parts and bracketed IP addresses are legal mail syntax
    // but still refused here. \xFF can't occur in UTF-8, and \xC3\x28 is a lead byte without its
    // continuation byte.
    for (const char* bad : {"", "a@b", "@b.de", "a@", "a b@c.de", "a@b.de\r\nBcc: x@y.de", "a@b.de\n", "a@b.de\r", "a@b.de\t",
                            "two@a.de,three@b.de", "two@a.de three@b.de", "Name <a@b.de>", "a@@b.de", "a@b@c.de", ".a@b.de",
                            "a.@b.de", "a..b@c.de", "a@-b.de", "a@b..de", "\xFF@b.de", "\xC3\x28@b.de", "(c)a@b.de", "\"q\"@b.de",
                            "a@[127.0.0.1]", "a\x7F@b.de"})
        EXPECT_FALSE(mail::IsSingleAddress(bad)) << bad;
    EXPECT_FALSE(mail::IsSingleAddress(std::string(65, 'a') + "@b.de")) << "local part over 64";
}

TEST(MailEncoding, HeadersAndBody) {
    EXPECT_EQ(mail::EncodeHeaderText("Feedback Mail (a@b.de)"), "Feedback Mail (a@b.de)");
    // Seven bytes of UTF-8 give twelve base64 characters with two padding signs. The literal is
    // split before the e because a hex escape would otherwise take it in as another digit.
    EXPECT_EQ(mail::EncodeHeaderText("Gr\xC3\xBC\xC3\x9F" "e"), "=?UTF-8?B?R3LDvMOfZQ==?=");
    // A long subject folds into several encoded words, none over the line limit, none splitting a
    // character (ü is two bytes; 45-byte chunks would split one at an odd offset).
    std::string longText;
    // Forty rounds of three bytes make 120 bytes, too many for one encoded word.
    for (int i = 0; i < 40; ++i) longText += "x\xC3\xBC";
    const std::string folded = mail::EncodeHeaderText(longText);
    size_t words = 0;
    // Stepping by three passes over the CR, LF and space of a fold. After the last word next is
    // the full size, so the step ends the loop.
    for (size_t at = 0, next; at < folded.size(); at = next + 3) {
        next = folded.find("\r\n ", at);
        if (next == std::string::npos) next = folded.size();
        const std::string word = folded.substr(at, next - at);
        EXPECT_LE(word.size(), 75u);
        EXPECT_EQ(word.rfind("=?UTF-8?B?", 0), 0u);
        ++words;
    }
    // The wrapper takes 12 of the 75 characters, which leaves room for 60 of base64, or 45 bytes.
    // 120 bytes therefore need at least three words.
    EXPECT_GE(words, 3u);

    // The expected texts are quoted-printable. LF, CRLF and a lone CR each become CRLF, and a last
    // line without an ending gets one. The equals sign is the escape character and so must be
    // escaped itself, and a space before a line end is written as =20 because mail transport may
    // strip it. A leading dot is not doubled at this stage.
    struct Case {
        std::string in, out;
    } cases[] = {
        {"Hi\nline two", "Hi\r\nline two\r\n"},
        {"a\r\nb\rc\n", "a\r\nb\r\nc\r\n"},
        {"1 + 1 = 2", "1 + 1 =3D 2\r\n"},
        {"trailing space \nx", "trailing space=20\r\nx\r\n"},
        {"Gr\xC3\xBC\xC3\x9F" "e", "Gr=C3=BC=C3=9Fe\r\n"},
        {".leading dot", ".leading dot\r\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(mail::EncodeBody(c.in), c.out) << c.in;
    // The ü takes six characters once escaped, so the line is 206 long and has to be broken.
    const std::string wrapped = mail::EncodeBody(std::string(200, 'w') + "\xC3\xBC");
    for (size_t at = 0, next; at < wrapped.size(); at = next + 2) {
        next = wrapped.find("\r\n", at);
        EXPECT_LE(next - at, 76u);
        const std::string line = wrapped.substr(at, next - at);
        // A trailing = marks a break that the reader removes again. Only the last line may end
        // without one, or the recipient would see line breaks that were not in the text.
        EXPECT_TRUE(line.back() == '=' || next + 2 == wrapped.size()) << "only soft breaks inside: " << line;
    }
}

TEST(MailEncoding, ComposeRefusesWhatWouldInjectHeaders) {
    const mail::Message ok{"from@citybus.test", "to@citybus.test", "Feedback Mail (a@b.de)", "Body\n"};
    auto text = mail::ComposeMessage(ok, 0);
    ASSERT_TRUE(text);
    // The line break at the front of the searched text shows that Subject starts a line of its
    // own.
    EXPECT_NE(text->find("\r\nSubject: Feedback Mail (a@b.de)\r\n"), std::string::npos);
    EXPECT_NE(text->find("Content-Type: text/plain; charset=UTF-8\r\n"), std::string::npos);
    // The empty line is what separates the headers from the body.
    EXPECT_NE(text->find("\r\n\r\nBody\r\n"), std::string::npos);
    // Each message has one bad field: a line break in the subject, a line break in the sender, or
    // two recipients.
    for (auto bad : {mail::Message{"from@citybus.test", "to@citybus.test", "x\r\nBcc: victim@example.com", ""},
                     mail::Message{"from@citybus.test\r\nBcc: v@e.com", "to@citybus.test", "x", ""},
                     mail::Message{"from@citybus.test", "a@b.de, c@d.de", "x", ""}})
        EXPECT_FALSE(mail::ComposeMessage(bad, 0)) << bad.subject << bad.from << bad.to;
}

TEST(MailConfiguration, ValuesAndRefusals) {
    engine::LogCapture log;
    auto c = mail::ParseMailConfig(R"({"host": "smtp.example.com", "port": 587, "from": "f@example.com", "to": "t@example.com",
        "caFile": "/tmp/ca.pem", "connectTimeoutSeconds": 5, "totalTimeoutSeconds": 20})", "feedback.json");
    ASSERT_TRUE(c);
    EXPECT_EQ(c->host, "smtp.example.com");
    EXPECT_EQ(c->connectTimeoutSeconds, 5);
    // The JSON doesn't name the variable, so this is the default.
    EXPECT_EQ(c->credentialEnv, "CITYBUS_SMTP_PASSWORD");
    // In order: no host, two recipients, a password written into the file, a port above 65535, a
    // path in the host, a credential file outside its directory, and a root that is not an object.
    for (const char* bad : {R"({"from": "f@example.com", "to": "t@example.com"})",
                            R"({"host": "h.example.com", "from": "f@example.com", "to": "t@example.com, u@example.com"})",
                            R"({"host": "h.example.com", "from": "f@example.com", "to": "t@example.com", "password": "x"})",
                            R"({"host": "h.example.com", "from": "f@example.com", "to": "t@example.com", "port": 70000})",
                            R"({"host": "h.example.com/x", "from": "f@example.com", "to": "t@example.com"})",
                            R"({"host": "h.example.com", "from": "f@example.com", "to": "t@example.com", "credentialFile": "../x"})",
                            "[1]"}) {
        // Clearing per case makes the count below mean exactly one error for this input.
        log.Clear();
        EXPECT_FALSE(mail::ParseMailConfig(bad, "feedback.json")) << bad;
        EXPECT_EQ(log.Count(engine::LogLevel::Error), 1) << bad;
    }
}

TEST(MailConfiguration, TheCredentialComesFromTheEnvironmentOrTheDataDir) {
    // The process id keeps test programs that run at the same time out of each other's directory.
    const auto dir = std::filesystem::temp_directory_path() / ("citybus-cred-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    mail::MailConfig c;
    c.credentialEnv = "CITYBUS_TEST_SMTP_CREDENTIAL";
    ::unsetenv(c.credentialEnv.c_str());
    EXPECT_FALSE(mail::LoadCredential(c, dir));
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // next call reads it. Only the first line counts, without its CR.
    std::ofstream(dir / c.credentialFile) << "from-file\r\nsecond line\n";
    EXPECT_EQ(mail::LoadCredential(c, dir), "from-file");
    ::setenv(c.credentialEnv.c_str(), "from-env", 1);
    // The file is still there, so this shows that the environment wins over it.
    EXPECT_EQ(mail::LoadCredential(c, dir), "from-env");
    ::unsetenv(c.credentialEnv.c_str());
    std::filesystem::remove_all(dir);
}

// Sends against the loopback server: the safe form arrives, every unsafe one fails with nothing
// sent in the clear.
class SmtpTest : public ::testing::Test {
protected:
    static mail::MailConfig Config(int port, const std::filesystem::path& ca) {
        mail::MailConfig c;
        c.host = "127.0.0.1";
        c.port = port;
        c.from = SmtpServer::kUser;
        c.to = "team@citybus.test";
        c.caFile = ca.string();
        c.connectTimeoutSeconds = 5;
        c.totalTimeoutSeconds = 10;
        return c;
    }
    // A fatal failure in SetUp makes gtest skip the test body, so no send is tried without
    // certificates.
    void SetUp() override { ASSERT_TRUE(TestCertificates::Get().ok) << "the openssl tool could not make the test certificates"; }
};

TEST_F(SmtpTest, TheMailArrivesOverStartTlsWithAuthentication) {
    SmtpServer server;
    ASSERT_TRUE(server.running()) << "the test server did not start (python3-aiosmtpd is in scripts/setup.sh)";
    const std::string subject = "Feedback Mail (j\xC3\xBCrgen@ex\xC3\xA4mple.de)";
    const std::string body = "Hi\nUser mail: j\xC3\xBCrgen@ex\xC3\xA4mple.de\n.leading dot\nGr\xC3\xBC\xC3\x9F" "e\n";
    mail::MailConfig config = Config(server.port(), TestCertificates::Get().caA);
    mail::SendResult r = mail::SendNow(config, SmtpServer::kPassword, {config.from, config.to, subject, body});
    ASSERT_TRUE(r.ok) << r.error;
    auto mails = server.Mails();
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0]["tls"], true);
    EXPECT_EQ(mails[0]["auth_login"], SmtpServer::kUser);
    EXPECT_EQ(mails[0]["rcpt_tos"], nlohmann::json::array({"team@citybus.test"}));
    EXPECT_EQ(mails[0]["subject"], subject);
    EXPECT_EQ(mails[0]["charset"], "utf-8");
    // Line ends arrive as CRLF, and the leading dot survives although SMTP gives such a dot a
    // meaning of its own.
    EXPECT_EQ(mails[0]["body"], "Hi\r\nUser mail: j\xC3\xBCrgen@ex\xC3\xA4mple.de\r\n.leading dot\r\nGr\xC3\xBC\xC3\x9F" "e\r\n");
    // The host name check also passes by name when the certificate names it.
    config.host = "localhost";
    EXPECT_TRUE(mail::SendNow(config, SmtpServer::kPassword, {config.from, config.to, "again", "x"}).ok);
}

TEST_F(SmtpTest, UnsafeOrRefusedSendsFailWithNothingSentInTheClear) {
    struct Case {
        const char* name;
        bool plainServer;
        bool otherCa;
        const char* password;
        const char* subject;
        const char* authSeen;  // the server's record of AUTH attempts, or "" for none
    } cases[] = {
        {"a server without STARTTLS", true, false, SmtpServer::kPassword, "x", ""},
        {"a certificate from another CA", false, true, SmtpServer::kPassword, "x", ""},
        {"a wrong password", false, false, "wrong", "x", "PLAIN tls=True ok=False"},
        {"CR/LF in the subject", false, false, SmtpServer::kPassword, "Feedback Mail (a@b.de)\r\nBcc: v@example.com", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new server per case starts with an empty spool, so records of one case can't count in
        // the next.
        SmtpServer server(c.plainServer);
        ASSERT_TRUE(server.running());
        const auto& certs = TestCertificates::Get();
        // caB did not sign the server's certificate, so the check fails before any AUTH.
        mail::MailConfig config = Config(server.port(), c.otherCa ? certs.caB : certs.caA);
        mail::SendResult r = mail::SendNow(config, c.password, {config.from, config.to, c.subject, "body\n"});
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(r.error.empty());
        EXPECT_EQ(r.error.find(SmtpServer::kPassword), std::string::npos);
        EXPECT_TRUE(server.Mails().empty());
        auto auth = server.AuthAttempts();
        if (*c.authSeen) {
            // Comparing the whole list also shows that a wrong password is tried once, over TLS,
            // and not repeated.
            EXPECT_EQ(auth, std::vector<std::string>{c.authSeen});
        } else {
            // gtest evaluates the streamed part only on failure, so front() is not called on an
            // empty list.
            EXPECT_TRUE(auth.empty()) << auth.front();
        }
    }
}

TEST_F(SmtpTest, TheOutcomeReachesTheMainThreadOnALaterFrame) {
    engine::Engine engine;
    engine::LogCapture log;
    // Declared after the engine it refers to, so it is destroyed first.
    mail::MailSender sender(engine);
    engine.LoadSceneFromText("s", R"({"objects": [{"id": "a", "name": "A"}, {"id": "b", "name": "B"}]})", "scenes/s.json");
    engine::GameObject* a = engine::GameObject::Find("A");
    engine::GameObject* b = engine::GameObject::Find("B");
    auto* ownerA = a->AddComponent<engine::Component>();
    auto* ownerB = b->AddComponent<engine::Component>();
    SmtpServer server;
    ASSERT_TRUE(server.running());
    mail::MailConfig config = Config(server.port(), TestCertificates::Get().caA);
    const auto mainThread = std::this_thread::get_id();
    std::vector<std::string> outcomes;
    sender.Send(*ownerA, config, SmtpServer::kPassword, {config.from, config.to, "one", "x"}, [&](const mail::SendResult& r) {
        EXPECT_EQ(std::this_thread::get_id(), mainThread);
        outcomes.push_back(r.ok ? "sent" : r.error);
    });
    // This callback should not run: its owner is destroyed just below while the mail is still
    // under way.
    sender.Send(*ownerB, config, SmtpServer::kPassword, {config.from, config.to, "two", "x"},
                [&](const mail::SendResult&) { outcomes.push_back("to a destroyed owner"); });
    engine.DestroyImmediate(b);
    EXPECT_TRUE(outcomes.empty()) << "never inside Send";
    // The loop gives up after 2000 rounds of at least 5 ms, some ten seconds. The check after it
    // relies on running() not reaching zero before the callback has run.
    for (int i = 0; i < 2000 && sender.running() > 0; ++i) {
        engine.Frame(1.0f / 60.0f);  // the frame loop goes on while the mail goes out
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(outcomes, std::vector<std::string>{"sent"});
    // Destroying an owner drops its callback but doesn't cancel its mail, so both arrive.
    EXPECT_EQ(server.Mails().size(), 2u);
}

}  // namespace
