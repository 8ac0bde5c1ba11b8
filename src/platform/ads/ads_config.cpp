/*
 * Turns a JSON settings file into an AdsConfig. LoadAdsConfig starts from the struct's defaults,
 * parses the whole text, then runs one ConfigReader over the top-level object and, in headless
 * runs, again over the nested "headless" object, so the second pass overwrites the first in the
 * same config. The read methods check a value before they store it, so a refused one leaves its
 * field as it was. Problems are logged rather than returned.
 */
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/ads/ads.h"
#include "platform/core/log.h"

namespace engine::ads {

namespace {

using nlohmann::json;

class ConfigReader {
public:
    explicit ConfigReader(std::string path) : path_(std::move(path)) {}

    // Applies the keys of one object; `where` is "" for the top level or "headless.".
    void Apply(const json& object, const std::string& where, AdsConfig& config, bool allowHeadless) {
        // An unknown key only warns, so the other keys of the object still apply. In the second
        // pass allowHeadless is false, so a "headless" key inside the headless object counts as
        // unknown and nesting stops at one level.
        for (auto it = object.begin(); it != object.end(); ++it) {
            const std::string& key = it.key();
            const json& v = it.value();
            if (key == "loadDelaySeconds") ReadSeconds(v, where + key, config.loadDelaySeconds);
            else if (key == "advertSeconds") ReadSeconds(v, where + key, config.advertSeconds);
            else if (key == "fillRate") ReadFillRate(v, where + key, config.fillRate);
            else if (key == "closeWhenFinished") ReadFlag(v, where + key, config.closeWhenFinished);
            else if (key == "rewardAfterClose") ReadFlag(v, where + key, config.rewardAfterClose);
            else if (key == "reward") ReadReward(v, where + key, config.reward);
            else if (key == "headless" && allowHeadless) continue;  // applied after the top level
            else Debug::LogWarning(path_ + ": unknown key '" + where + key + "' ignored");
        }
    }

private:
    void Bad(const std::string& key, const std::string& what) {
        Debug::LogError(path_ + ": '" + key + "': " + what + "; the default is used");
    }
    void ReadFlag(const json& v, const std::string& key, bool& out) {
        if (v.is_boolean()) out = v.get<bool>();
        else Bad(key, "expected true or false");
    }
    void ReadSeconds(const json& v, const std::string& key, float& out) {
        if (!v.is_number()) return Bad(key, "expected a number of seconds");
        double s = v.get<double>();
        // The negated comparison also refuses NaN, which a plain s < 0 would let through. Both 0
        // and 3600 are accepted.
        if (!(s >= 0) || s > 3600) return Bad(key, "expected 0 to 3600 seconds");
        out = static_cast<float>(s);
    }
    void ReadFillRate(const json& v, const std::string& key, float& out) {
        if (!v.is_number()) return Bad(key, "expected a number from 0 to 1");
        double f = v.get<double>();
        if (!(f >= 0 && f <= 1)) return Bad(key, "expected a number from 0 to 1");
        out = static_cast<float>(f);
    }
    void ReadReward(const json& v, const std::string& key, Reward& out) {
        if (!v.is_object()) return Bad(key, "expected {\"type\": text, \"amount\": number}");
        // Members are stored one by one: an object with only "amount" keeps the type already in
        // out, and a wrongly typed amount does not undo a good type.
        for (auto it = v.begin(); it != v.end(); ++it) {
            if (it.key() == "type" && it.value().is_string()) out.type = it.value().get<std::string>();
            else if (it.key() == "amount" && it.value().is_number()) out.amount = it.value().get<double>();
            else if (it.key() == "type" || it.key() == "amount") Bad(key + "." + it.key(), "wrong value type");
            else Debug::LogWarning(path_ + ": unknown key '" + key + "." + it.key() + "' ignored");
        }
    }

    std::string path_;
};

}  // namespace

AdsConfig LoadAdsConfig(const std::string& path, bool headless) {
    AdsConfig config;
    std::ifstream in(path);
    if (!in) {
        Debug::LogError(path + ": cannot be read; adverts use the built-in settings");
        return config;
    }
    std::stringstream text;
    text << in.rdbuf();
    // With exceptions off, malformed or empty text gives a discarded value instead of a throw,
    // which the next check catches.
    json root = json::parse(text.str(), nullptr, /*allow_exceptions=*/false);
    if (root.is_discarded() || !root.is_object()) {
        Debug::LogError(path + ": not a JSON object; adverts use the built-in settings");
        return config;
    }
    ConfigReader reader(path);
    // The top level goes first wherever "headless" stands in the file. With fillRate 1 here and 0
    // in the headless object, a headless run gets 0 and a normal run 1.
    reader.Apply(root, "", config, true);
    // The contains test matters because operator[] on a mutable json object inserts a null for a
    // missing key.
    if (headless && root.contains("headless")) {
        if (root["headless"].is_object()) reader.Apply(root["headless"], "headless.", config, false);
        else Debug::LogError(path + ": 'headless' must be an object; it is ignored");
    }
    return config;
}

}  // namespace engine::ads
