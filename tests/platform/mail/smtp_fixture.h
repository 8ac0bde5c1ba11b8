// A real submission server on loopback for tests: Debian's aiosmtpd (smtp_server.py beside this
// file) with a throw-away CA and server certificate made here with the openssl tool.
#pragma once

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include "support/source_dir.h"

extern char** environ;

namespace testing_support {

namespace fs = std::filesystem;

// Two CAs, each with a certificate for 127.0.0.1 and localhost; made once per test program.
class TestCertificates {
public:
    static const TestCertificates& Get() {
        static TestCertificates certs;
        return certs;
    }
    fs::path dir;
    fs::path caA, serverA, serverAKey;  // the server's CA and its certificate
    fs::path caB;                        // a CA the server's certificate is not from
    bool ok = false;

private:
    TestCertificates() {
        dir = fs::temp_directory_path() / ("citybus-certs-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        std::ofstream(dir / "ext.cnf") << "subjectAltName=DNS:localhost,IP:127.0.0.1\n";
        const std::string d = dir.string();
        auto ca = [&](const std::string& n) {
            return "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 -subj '/CN=Test CA " + n +
                   "' -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign -keyout " + d +
                   "/ca" + n + ".key -out " + d + "/ca" + n + ".pem";
        };
        const std::string cmd = "(" + ca("A") + " && " + ca("B") +
                                " && openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -subj /CN=localhost -keyout " + d +
                                "/server.key -out " + d + "/server.csr && openssl x509 -req -in " + d + "/server.csr -CA " + d +
                                "/caA.pem -CAkey " + d + "/caA.key -CAcreateserial -days 2 -extfile " + d + "/ext.cnf -out " + d +
                                "/server.pem) >/dev/null 2>&1";
        ok = std::system(cmd.c_str()) == 0;
        caA = dir / "caA.pem";
        caB = dir / "caB.pem";
        serverA = dir / "server.pem";
        serverAKey = dir / "server.key";
    }
    ~TestCertificates() { fs::remove_all(dir); }
};

class SmtpServer {
public:
    static constexpr const char* kUser = "feedback@citybus.test";
    static constexpr const char* kPassword = "s3cret-Pa55";

    // plain: a server that offers no STARTTLS.
    explicit SmtpServer(bool plain = false) {
        spool_ = fs::temp_directory_path() / ("citybus-spool-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
        fs::remove_all(spool_);
        fs::create_directories(spool_);
        const auto& certs = TestCertificates::Get();
        std::vector<std::string> args = {"/usr/bin/python3", std::string(testing_support::SourceDir()) + "/tests/platform/mail/smtp_server.py",
                                         spool_.string(), "--user", kUser, "--password", kPassword};
        if (plain) args.push_back("--plain");
        else args.insert(args.end(), {"--cert", certs.serverA.string(), "--key", certs.serverAKey.string()});
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);

        int toChild[2], fromChild[2];
        if (::pipe(toChild) != 0 || ::pipe(fromChild) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
        posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
        // Its warnings and the tracebacks of refused handshakes stay out of the test's output.
        const std::string serverLog = (spool_ / "server.log").string();
        posix_spawn_file_actions_addopen(&actions, 2, serverLog.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addclose(&actions, toChild[1]);
        posix_spawn_file_actions_addclose(&actions, fromChild[0]);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(toChild[0]);
        ::close(fromChild[1]);
        stdin_ = toChild[1];
        // The server prints READY <port> once it listens (or dies, which closes the pipe).
        FILE* out = ::fdopen(fromChild[0], "r");
        char line[64] = "";
        if (out && std::fgets(line, sizeof line, out)) std::sscanf(line, "READY %d", &port_);
        if (out) std::fclose(out);
    }
    ~SmtpServer() {
        if (stdin_ >= 0) ::close(stdin_);  // the server stops when its input closes
        if (pid_ > 0) {
            int status = 0;
            for (int i = 0; i < 200 && ::waitpid(pid_, &status, WNOHANG) == 0; ++i) ::usleep(10000);
            if (::waitpid(pid_, &status, WNOHANG) == 0) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, &status, 0);
            }
        }
        fs::remove_all(spool_);
    }

    int port() const { return port_; }
    bool running() const { return port_ > 0; }
    // The mails accepted so far, in order.
    std::vector<nlohmann::json> Mails() const {
        std::vector<nlohmann::json> out;
        for (int n = 1;; ++n) {
            char name[16];
            std::snprintf(name, sizeof name, "%04d.json", n);
            std::ifstream in(spool_ / name);
            if (!in) break;
            out.push_back(nlohmann::json::parse(in));
        }
        return out;
    }
    // Every AUTH attempt: "PLAIN tls=True ok=True" and so on.
    std::vector<std::string> AuthAttempts() const {
        std::vector<std::string> out;
        std::ifstream in(spool_ / "auth.log");
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    }

private:
    fs::path spool_;
    pid_t pid_ = -1;
    int stdin_ = -1;
    int port_ = 0;
    static inline int counter_ = 0;
};

}  // namespace testing_support
