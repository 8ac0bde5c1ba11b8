#include "platform/core/application.h"

#include <cstdlib>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#else
#include <fcntl.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstring>
#include <thread>
#include <utility>

#include "platform/core/log.h"

#if defined(__APPLE__)
#include <TargetConditionals.h>
#endif

// The build passes the project version; a bare compile of this file still links.
#ifndef CITYBUS_VERSION
#define CITYBUS_VERSION "0.1.0"
#endif

#ifndef __EMSCRIPTEN__
extern char** environ;
#endif

namespace engine {
namespace {

struct State {
    bool quitRequested = false;
#ifdef __EMSCRIPTEN__
    bool canQuit = false;
    bool canResizeWindow = false;
#else
    bool canQuit = true;
    bool canResizeWindow = true;
#endif
    bool headless = false;
    std::string persistentDataPath;
    std::function<bool(const std::string&)> urlOpener;
};

State& GetState() {
    static State state;
    return state;
}

// Quoted for the log with control bytes escaped, so a refused URL cannot forge log lines.
std::string Printable(std::string_view s) {
    static const char kHex[] = "0123456789abcdef";
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c < 0x20 || c >= 0x7f || c == '"' || c == '\\') {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 0xf];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

#ifdef __EMSCRIPTEN__
// The page opens the link in a new tab; the URL reaches JavaScript as a string argument, never as
// script text. A blocked pop-up yields a null window, reported as a failure.
bool OpenWithSystem(const std::string& url) {
    // Not 'noopener': with it window.open always returns null. The opener is cut by hand instead.
    int opened = EM_ASM_INT({
        var w = window.open(UTF8ToString($0), '_blank');
        if (!w) return 0;
        w.opener = null;
        return 1;
    }, url.c_str());
    if (!opened) Debug::LogError("Application.OpenURL: the browser did not open a window (pop-up blocked?)");
    return opened != 0;
}
#else
bool OpenWithSystem(const std::string& url) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The browser must not read the game's stdin.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    char program[] = "xdg-open";
    // The URL goes in as one argv entry, never through a shell; validation has already ruled
    // out a leading '-', whitespace and control bytes.
    char* argv[] = {program, const_cast<char*>(url.c_str()), nullptr};
    pid_t pid = 0;
    int err = posix_spawnp(&pid, program, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (err != 0) {
        Debug::LogError(std::string("Application.OpenURL: could not start xdg-open: ") + std::strerror(err));
        return false;
    }
    // Reap the child without blocking the frame and without touching SIGCHLD: a detached
    // thread waits on this pid only, so other children's statuses are left to their owners.
    // xdg-open hands the URL to the browser and exits, so the thread is short-lived.
    std::thread([pid] {
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}
#endif

}  // namespace

#ifdef __EMSCRIPTEN__
namespace {
struct BrowserLoop {
    std::function<bool()> step;
    std::function<int()> finished;
};

void BrowserFrame(void* arg) {
    auto* loop = static_cast<BrowserLoop*>(arg);
    // Headless frames draw nothing, so they need not wait for the display: as many as fit in a
    // few milliseconds per callback, which still lets the page breathe.
    bool more = loop->step();
    if (more && Application::isHeadless()) {
        const double until = emscripten_get_now() + 8.0;
        while (more && emscripten_get_now() < until) more = loop->step();
    }
    if (more) return;
    emscripten_cancel_main_loop();
    auto finished = std::move(loop->finished);
    delete loop;
    emscripten_force_exit(finished());
}
}  // namespace

int Application::RunFrameLoop(std::function<bool()> step, std::function<int()> finished) {
    // fps 0: on the browser's animation frames; no simulated infinite loop, so main returns.
    emscripten_set_main_loop_arg(&BrowserFrame, new BrowserLoop{std::move(step), std::move(finished)}, 0, false);
    if (Application::isHeadless()) emscripten_set_main_loop_timing(EM_TIMING_SETIMMEDIATE, 0);
    return 0;
}
#else
int Application::RunFrameLoop(std::function<bool()> step, std::function<int()> finished) {
    while (step()) {
    }
    return finished();
}
#endif

void Application::Quit() { GetState().quitRequested = true; }
bool Application::quitRequested() { return GetState().quitRequested; }
void Application::ResetQuit() { GetState().quitRequested = false; }
bool Application::canQuit() { return GetState().canQuit; }
void Application::SetCanQuit(bool possible) { GetState().canQuit = possible; }
bool Application::canResizeWindow() { return GetState().canResizeWindow; }
void Application::SetCanResizeWindow(bool possible) { GetState().canResizeWindow = possible; }

bool Application::IsAcceptableUrl(std::string_view url, std::string* reason) {
    auto refuse = [reason](const char* why) {
        if (reason) *reason = why;
        return false;
    };
    for (unsigned char c : url)
        if (c <= 0x20 || c >= 0x7f) return refuse("it contains whitespace, control or non-ASCII characters");
    constexpr std::string_view kScheme = "https://";
    if (url.size() < kScheme.size()) return refuse("only https:// links are opened");
    for (std::size_t i = 0; i < kScheme.size(); ++i) {
        char c = url[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != kScheme[i]) return refuse("only https:// links are opened");
    }
    std::string_view authority = url.substr(kScheme.size());
    authority = authority.substr(0, authority.find_first_of("/?#"));
    if (std::size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    std::string_view host;
    if (!authority.empty() && authority.front() == '[') {
        std::size_t close = authority.find(']');
        host = close == std::string_view::npos ? std::string_view() : authority.substr(1, close - 1);
    } else {
        host = authority.substr(0, authority.find(':'));
    }
    if (host.empty()) return refuse("it has no host");
    return true;
}

bool Application::OpenURL(std::string_view url) {
    std::string reason;
    if (!IsAcceptableUrl(url, &reason)) {
        Debug::LogError("Application.OpenURL: refused " + Printable(url) + ": " + reason);
        return false;
    }
    std::string accepted(url);
    State& state = GetState();
    if (state.urlOpener) return state.urlOpener(accepted);
    if (state.headless) {
        Debug::Log("Application.OpenURL (headless, not opened): " + accepted);
        return true;
    }
    return OpenWithSystem(accepted);
}

void Application::SetUrlOpener(std::function<bool(const std::string&)> opener) {
    GetState().urlOpener = std::move(opener);
}

RuntimePlatform Application::platform() {
#if defined(__ANDROID__)
    return RuntimePlatform::Android;
#elif defined(__EMSCRIPTEN__)
    return RuntimePlatform::WebGLPlayer;
#elif defined(_WIN32)
    return RuntimePlatform::WindowsPlayer;
#elif defined(__APPLE__)
#if TARGET_OS_IPHONE
    return RuntimePlatform::IPhonePlayer;
#else
    return RuntimePlatform::OSXPlayer;
#endif
#else
    return RuntimePlatform::LinuxPlayer;
#endif
}

std::string Application::productName() { return "citybus"; }
std::string Application::version() { return CITYBUS_VERSION; }
std::string Application::identifier() { return "org.citybus.game"; }
std::string Application::companyName() { return "citybus"; }

std::string Application::systemLanguage() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (!value || !*value) continue;
        std::string locale = value;
        if (locale == "C" || locale == "POSIX" || locale.rfind("C.", 0) == 0) return "unknown";
        return locale.substr(0, locale.find_first_of("_.@"));
    }
    return "unknown";
}

const std::string& Application::persistentDataPath() { return GetState().persistentDataPath; }
void Application::SetPersistentDataPath(std::string path) { GetState().persistentDataPath = std::move(path); }

bool Application::isHeadless() { return GetState().headless; }
void Application::SetHeadless(bool headless) { GetState().headless = headless; }

}  // namespace engine
