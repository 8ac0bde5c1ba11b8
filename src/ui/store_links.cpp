/*
 * Turns the text of the links file into a StoreLinks and opens one chosen address from it.
 * OpenStoreLink loads the file anew, Load hands its bytes to Parse, and a FlatObjectReader made
 * for that one text walks it with a single forward offset. The first error is logged where it is
 * found and ends the reading with nullopt, so links filled before it are discarded.
 */
#include "ui/store_links.h"

#include <fstream>
#include <set>
#include <sstream>

#include "platform/core/application.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"

namespace Orvane::UI {

namespace {

// A reader for one flat JSON object of string values; anything else is an error with its offset.
class FlatObjectReader {
public:
    FlatObjectReader(const std::string& text, const std::string& origin) : text_(text), origin_(origin) {}

    // Runs once per reader, since at_ is never rewound.
    std::optional<StoreLinks> Read() {
        StoreLinks links;
        std::set<std::string> seen;
        SkipSpace();
        if (!Expect('{')) return std::nullopt;
        SkipSpace();
        if (Peek() == '}') {
            ++at_;
        } else {
            for (;;) {
                std::string key, value;
                SkipSpace();
                if (!ReadString(key)) return std::nullopt;
                SkipSpace();
                if (!Expect(':')) return std::nullopt;
                SkipSpace();
                if (!ReadString(value)) return std::nullopt;
                // Tested before the key is matched, so an unknown key given twice is an error,
                // though a single one only warns.
                if (!seen.insert(key).second) return Fail("key '" + key + "' appears twice");
                if (key == "appDetails") links.appDetails = value;
                else if (key == "startScreenDeveloperPage") links.startScreenDeveloperPage = value;
                else if (key == "resultScreenDeveloperPage") links.resultScreenDeveloperPage = value;
                else engine::Debug::LogWarning(origin_ + ": unknown key '" + key + "' ignored");
                SkipSpace();
                // A comma demands another key: {"appDetails":"x",} fails at the closing brace,
                // offset 18.
                if (Peek() == ',') {
                    ++at_;
                    continue;
                }
                if (!Expect('}')) return std::nullopt;
                break;
            }
        }
        SkipSpace();
        if (at_ != text_.size()) return Fail("unexpected text after the object");
        return links;
    }

private:
    // The end of the text reads as '\0', as a real NUL byte would; code that must tell them apart
    // compares at_ with the size.
    char Peek() const { return at_ < text_.size() ? text_[at_] : '\0'; }
    void SkipSpace() {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r'))
            ++at_;
    }
    // Returns nullopt so that Read can log and leave in one statement; the bool helpers drop it
    // and return false, and their callers add no second message.
    std::nullopt_t Fail(const std::string& what) {
        engine::Debug::LogError(origin_ + ": " + what + " (at offset " + std::to_string(at_) +
                                "); no store links are available");
        return std::nullopt;
    }
    bool Expect(char c) {
        if (Peek() == c && at_ < text_.size()) {
            ++at_;
            return true;
        }
        Fail(std::string("expected '") + c + "'");
        return false;
    }
    // Appends to `out`, which must come in empty, and on success leaves at_ just past the closing
    // quote.
    bool ReadString(std::string& out) {
        if (Peek() != '"') {
            Fail("expected a string in double quotes");
            return false;
        }
        ++at_;
        while (at_ < text_.size()) {
            const char c = text_[at_];
            if (c == '"') {
                ++at_;
                return true;
            }
            // Without the cast, a platform with signed char would see byte 0xC3 as -61 and reject
            // it as a control character.
            if (static_cast<unsigned char>(c) < 0x20) {
                Fail("control character inside a string");
                return false;
            }
            if (c == '\\') {
                // A backslash ending the text gives '\0' here and fails as a bad escape, without
                // reading past the end.
                const char e = at_ + 1 < text_.size() ? text_[at_ + 1] : '\0';
                if (e != '"' && e != '\\' && e != '/') {
                    Fail("only the escapes \\\" \\\\ and \\/ are read (percent-encode the rest)");
                    return false;
                }
                out += e;
                at_ += 2;
                continue;
            }
            out += c;
            ++at_;
        }
        Fail("unterminated string");
        return false;
    }

    // References, not copies: both strings must outlive the reader, which Parse ensures by using
    // it within one expression.
    const std::string& text_;
    const std::string& origin_;
    size_t at_ = 0;
};

}  // namespace

std::string StoreLinks::DefaultPath() { return engine::Engine::Get().assetRoot() + "/config/store_links.json"; }

std::optional<StoreLinks> StoreLinks::Parse(const std::string& text, const std::string& origin) {
    return FlatObjectReader(text, origin).Read();
}

std::optional<StoreLinks> StoreLinks::Load(const std::string& path) {
    // Binary mode keeps line ends untranslated, so logged offsets match bytes in the file.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        engine::Debug::LogError(path + ": cannot be read; no store links are available");
        return std::nullopt;
    }
    std::stringstream text;
    text << in.rdbuf();
    return Parse(text.str(), path);
}

bool OpenStoreLink(std::string StoreLinks::*pick, const char* what) {
    const std::string path = StoreLinks::DefaultPath();
    std::optional<StoreLinks> links = StoreLinks::Load(path);
    if (!links) return false;
    const std::string& url = (*links).*pick;
    // A key absent from the file and one set to "" both end here.
    if (url.empty()) {
        engine::Debug::LogError(path + ": no address for '" + what + "'");
        return false;
    }
    // The URL service refuses and logs anything but an https address.
    return engine::Application::OpenURL(url);
}

}  // namespace Orvane::UI
