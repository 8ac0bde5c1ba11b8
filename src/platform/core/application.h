// Process-wide application services: quitting, opening links, and facts about the build and
// where it keeps its data. Main thread only.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace engine {

enum class RuntimePlatform { LinuxPlayer, WindowsPlayer, OSXPlayer, Android, IPhonePlayer, WebGLPlayer };

class Application {
public:
    // Asks the frame loop to stop after the current frame; it reads quitRequested() once a
    // frame and then runs OnApplicationQuit.
    static void Quit();
    static bool quitRequested();
    static void ResetQuit();
    // Whether quitting leaves the player somewhere: true for a program, false for a page in the
    // browser (the player closes the tab; Quit there only ends the game and leaves its last frame).
    // Quit buttons hide themselves where it is false (HiddenWithoutQuit). Tests may set it.
    static bool canQuit();
    static void SetCanQuit(bool possible);
    // Whether the game sizes its own window: true for a program, false in the browser, where the
    // page lays the canvas out over the tab. Window-size settings hide themselves where it is
    // false (HiddenWithoutWindowSize). Tests may set it.
    static bool canResizeWindow();
    static void SetCanResizeWindow(bool possible);

    // Opens an https:// link in the user's browser. Only "https://" URLs with a non-empty host
    // and no whitespace, control or non-ASCII bytes are accepted (percent-encode the rest);
    // anything else is refused with a logged error and returns false. The launcher is started
    // without a shell and not waited for, so the call never blocks the frame. In headless runs
    // without a custom opener, an accepted URL is logged and not opened.
    static bool OpenURL(std::string_view url);
    // Replaces the launcher (tests, or a platform with its own browser hook); it receives the
    // validated URL and says whether it was opened. An empty function restores xdg-open.
    static void SetUrlOpener(std::function<bool(const std::string&)> opener);
    // The check OpenURL applies, without opening anything; reason (if given) says why not.
    static bool IsAcceptableUrl(std::string_view url, std::string* reason = nullptr);

    // Fixed when the program is compiled.
    static RuntimePlatform platform();
    static std::string productName();
    static std::string version();
    static std::string identifier();
    static std::string companyName();
    // The language of the user's locale ("en", "de", …; "unknown" when none is set), read from
    // LC_ALL, LC_MESSAGES or LANG as the C library would.
    static std::string systemLanguage();

    // Where saved data lives. Empty until the composition root sets it from the preference
    // store's resolved data directory.
    static const std::string& persistentDataPath();
    static void SetPersistentDataPath(std::string path);

    static bool isHeadless();
    static void SetHeadless(bool headless);

    // Calls step once a frame until it returns false, then finished once, whose result is the
    // program's exit code. On the desktop it loops and returns that code; in the browser it hands
    // the loop to the page's animation frames and returns 0 at once (so everything step uses must
    // outlive the caller's stack), and the code reaches the page through Module.onExit.
    static int RunFrameLoop(std::function<bool()> step, std::function<int()> finished);
};

}  // namespace engine
