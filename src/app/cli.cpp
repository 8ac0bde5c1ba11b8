/*
 * Turns the words of a command line into an options value or a single error message, and holds the
 * help text. Parsing goes in two stages: a loop reads the words from left to right and checks each
 * value on its own, then a row of checks after the loop rejects combinations that make no sense
 * together. The first problem found ends the parse, so the caller has to look at the error before
 * using the options. Nothing here prints, exits or touches a file.
 */
#include "app/cli.h"

#include <cmath>

#include "platform/core/format.h"

namespace citybus {

// Returns the text rather than printing it, so the caller picks the stream. The limits and
// defaults in it are typed by hand: changing a limit such as kMinFixedDt, or a range checked
// below, means changing the text here as well.
std::string Usage() {
    return "usage: citybus [--scene NAME] [--data-dir DIR] [--headless] [--fixed-dt S] [--autoplay]\n"
           "               [--levels N] [--max-game-seconds S] [--report FILE|-] [--screenshot FILE --frames N]\n"
           "               [--frame-stats --frames N] [--quality 0|1|2] [--render-scale S|auto]\n"
           "               [--default-render-scale S|auto] [--driver pilot|human] [--seed N] [--version] [--help]\n"
           "\n"
           "  --scene NAME          start in scene NAME (default: the title scene, Giris)\n"
           "  --data-dir DIR        where saved progress lives (default: $XDG_DATA_HOME/citybus)\n"
           "  --headless            no window and no sound; frames run as fast as the CPU allows\n"
           "  --fixed-dt S          every frame advances S seconds, 0.001 to 0.1 (default 1/60 when headless)\n"
           "  --autoplay            the autopilot plays as a player would\n"
           "  --levels N            with --autoplay: stop after N routes ended (default 100)\n"
           "  --max-game-seconds S  stop after S seconds of frame time (pauses included)\n"
           "  --report FILE|-       write one JSON line per finished or failed route\n"
           "  --screenshot FILE     render --frames N frames, write the last one to FILE (PNG)\n"
           "  --frame-stats         run --frames N frames uncapped, each waiting for the renderer, then print\n"
           "                        the frame times (median, 95th percentile)\n"
           "  --quality 0|1|2       start at quality level Low, Medium (the default) or High\n"
           "  --render-scale S      draw the scene at S (0.5 to 1) of the window's size, stretched over it;\n"
           "                        auto: lower and raise it (0.5 to 1) to hold 60 frames a second\n"
           "  --default-render-scale S|auto\n"
           "                        the render scale until the player chooses one in the settings (0.5 to 1,\n"
           "                        or auto; given both ways, auto starts from the number)\n"
           "  --driver pilot|human  with --autoplay: the autopilot (the default), or a driver limited as a\n"
           "                        person is (on/off keys, a decision every 0.2 s, 0.25 s to react)\n"
           "  --seed N              seed of the game's random source\n"
           "  --version             print the version\n"
           "  --help                print this text\n"
           "\n"
           "exit codes: 0 all routes finished, 1 a route failed, the run was given up or ended short of --levels,\n"
           "            2 bad arguments or content (or a --report file that cannot be written),\n"
           "            3 everything else went well but the progress could not be saved at the end\n"
           "SIGINT, SIGTERM and SIGHUP end a headless run as closing the window ends a windowed one:\n"
           "the report's summary is written and the progress saved.\n";
}

// Reads args from index 0 as options, so the program's own name must not be among them. When an
// option is repeated, the later value replaces the earlier one.
ParseResult ParseCommandLine(const std::vector<std::string>& args) {
    ParseResult r;
    Options& o = r.options;
    // Returns a copy of the result with the message set; options read before the failure are still
    // filled in.
    auto fail = [&](std::string message) {
        r.error = std::move(message);
        return r;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next word as the value and moves i past it, so the loop does not read it as an
        // option. The word is taken whatever it looks like: in "--report -" the value is "-". With
        // no word left it returns false and leaves out unchanged. The reference a stays bound to
        // the option's name, so messages can still use it after i has moved.
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) return false;
            out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--help" || a == "-h") {
            // Does not stop the parse: "--help --bogus" still ends in the unknown-option error.
            o.help = true;
        } else if (a == "--version") {
            o.version = true;
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--autoplay") {
            o.autoplay = true;
        } else if (a == "--frame-stats") {
            o.frameStats = true;
        } else if (a == "--scene" || a == "--data-dir" || a == "--report" || a == "--screenshot") {
            // An empty word is refused like a missing one, so these four options are never set to
            // an empty string.
            if (!value(v) || v.empty()) return fail(a + " needs a value");
            if (a == "--scene") {
                // Scene names map to files under assets/scenes: no path parts.
                if (v.find('/') != std::string::npos || v.find('\\') != std::string::npos || v.find("..") != std::string::npos)
                    return fail("--scene takes a scene name, not a path: '" + v + "'");
                o.scene = v;
            } else if (a == "--data-dir") {
                o.dataDir = v;
            } else if (a == "--report") {
                o.report = v;
            } else {
                o.screenshot = v;
            }
        } else if (a == "--fixed-dt" || a == "--max-game-seconds") {
            if (!value(v)) return fail(a + " needs a number of seconds");
            auto f = engine::Format::ParseFloat(v);
            // The isfinite test is needed beside the sign test: NaN compares false with <= 0 and
            // would otherwise pass, as would infinity.
            if (!f || !std::isfinite(*f) || *f <= 0) return fail(a + " needs a positive number of seconds, got '" + v + "'");
            if (a == "--fixed-dt") {
                // Below a millisecond a run's game time barely moves (1e-30 never ends); above a
                // tenth of a second the vehicle physics stops being a drive.
                if (*f < kMinFixedDt || *f > kMaxFixedDt)
                    return fail("--fixed-dt must be from 0.001 to 0.1 seconds, got '" + v + "'");
                o.fixedDt = *f;
            } else {
                o.maxGameSeconds = *f;
            }
        } else if (a == "--driver") {
            if (!value(v) || (v != "pilot" && v != "human")) return fail("--driver needs pilot or human, got '" + v + "'");
            o.humanDriver = v == "human";
            // Records that the option was given at all, because "--driver pilot" leaves
            // humanDriver false, just as giving nothing does; the check after the loop needs the
            // difference.
            o.driverGiven = true;
        } else if (a == "--quality") {
            // A missing value and an unreadable one both become nullopt and share one message,
            // with empty quotes when the value is missing.
            auto n = value(v) ? engine::Format::ParseInt(v) : std::nullopt;
            if (!n || *n < 0 || *n > 2) return fail("--quality needs 0 (Low), 1 (Medium) or 2 (High), got '" + v + "'");
            o.quality = *n;
        } else if (a == "--render-scale" || a == "--default-render-scale") {
            // True when the option is --render-scale itself, false for the default; it selects
            // which pair of fields is written.
            const bool fixed = a == "--render-scale";
            const bool given = value(v);
            // --render-scale: the last one wins, a number or auto alike. --default-render-scale
            // may be given both ways: auto then starts from the number (the page's default for
            // a HiDPI phone).
            if (given && v == "auto") {
                (fixed ? o.renderScaleAuto : o.defaultRenderScaleAuto) = true;
                // Clears the number so that the two forms exclude each other: "--render-scale 0.7
                // --render-scale auto" leaves auto alone, and the reverse order leaves 0.7 with
                // auto off.
                if (fixed) o.renderScale.reset();
            } else {
                auto f = given ? engine::Format::ParseFloat(v) : std::nullopt;
                // Written as a negated range so that NaN, which fails both comparisons, is refused
                // too. Both ends are allowed.
                if (!f || !(*f >= 0.5f && *f <= 1.0f)) return fail(a + " needs a number from 0.5 to 1 or auto, got '" + v + "'");
                (fixed ? o.renderScale : o.defaultRenderScale) = *f;
                if (fixed) o.renderScaleAuto = false;
            }
        } else if (a == "--levels" || a == "--frames" || a == "--seed") {
            if (!value(v)) return fail(a + " needs a whole number");
            auto n = engine::Format::ParseInt(v);
            // The lowest value is 0 for --seed and 1 for the others: "--seed 0" passes, "--frames
            // 0" does not. Negative seeds stop here, which keeps the later cast to unsigned from
            // wrapping.
            if (!n || *n < (a == "--seed" ? 0 : 1)) return fail(a + " needs a " + (a == "--seed" ? "non-negative" : "positive") +
                                                                 " whole number, got '" + v + "'");
            if (a == "--levels") o.levels = *n;
            else if (a == "--frames") o.frames = *n;
            else o.seed = static_cast<unsigned>(*n);
        } else {
            // A stray word that belongs to no option ends up here as well.
            return fail("unknown option '" + a + "'");
        }
    }
    // These checks wait until every word is read, so the order of options does not matter:
    // "--frames 10 --screenshot a.png" is as good as the reverse.
    if (o.screenshot && !o.frames) return fail("--screenshot needs --frames N");
    if (o.frameStats && !o.frames) return fail("--frame-stats needs --frames N");
    // Either use is enough, and both may share one --frames count.
    if (o.frames && !o.screenshot && !o.frameStats) return fail("--frames is used with --screenshot FILE or --frame-stats");
    if (o.frameStats && o.headless) return fail("--frame-stats times drawn frames, so it cannot run --headless");
    if (o.levels && !o.autoplay) return fail("--levels is used with --autoplay");
    if (o.driverGiven && !o.autoplay) return fail("--driver is used with --autoplay");
    return r;
}

}  // namespace citybus
