/*
 * Turns JSON text into a StoreConfig in which unusable input costs a log line and leaves the
 * affected field as it was. Loading reads the file to a string and passes it to the parser, which
 * starts from a default config and runs one reader over the top-level object. In a headless run
 * the same reader then goes over the nested object and writes into the same config, so the later
 * pass wins key by key. That order has to stay, because neither pass knows what the other has set.
 */
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/core/log.h"
#include "platform/store/store.h"

namespace engine::store {

namespace {

using nlohmann::json;

// Holds only the origin, which prefixes each message; the values go straight into the config
// passed to Apply, so one reader can serve both passes.
class ConfigReader {
public:
    explicit ConfigReader(std::string origin) : origin_(std::move(origin)) {}

    // Applies the keys of one object; `where` is "" for the top level or "headless.".
    void Apply(const json& object, const std::string& where, StoreConfig& config, bool top) {
        for (auto it = object.begin(); it != object.end(); ++it) {
            const std::string& key = it.key();
            const json& v = it.value();
            const std::string at = where + key;
            if (key == "initDelaySeconds") {
                // The range is checked on the double before narrowing to float. Both ends are
                // accepted: 0 and 3600 are stored, while -1 or 3601 is logged and the earlier
                // value stays.
                if (v.is_number() && v.get<double>() >= 0 && v.get<double>() <= 3600) config.initDelaySeconds = v.get<float>();
                else Bad(at, "expected 0 to 3600 seconds");
            } else if (key == "confirmAtOnce") {
                if (v.is_boolean()) config.confirmAtOnce = v.get<bool>();
                else Bad(at, "expected true or false");
            } else if (key == "failInitialization") {
                // Null clears the reason, so the headless object can switch off a failure set at
                // the top level. A value that is not a string becomes nullopt and ends in the
                // error branch with unknown names.
                if (v.is_null()) config.failInitialization.reset();
                else if (auto r = v.is_string() ? InitializationFailureFromString(v.get<std::string>()) : std::nullopt)
                    config.failInitialization = r;
                else Bad(at, "expected null or an initialisation failure reason");
            } else if (key == "failPurchases") {
                ReadFailures(v, at, config);
            } else if (key == "catalogue") {
                ReadCatalogue(v, at, config);
            } else if (key == "headless" && top) {
                // Inside the headless object `top` is false, so a nested "headless" key falls
                // through to the unknown-key warning instead of being applied.
                continue;  // applied after the top level
            } else {
                Debug::LogWarning(origin_ + ": unknown key '" + at + "' ignored");
            }
        }
    }

private:
    void Bad(const std::string& key, const std::string& what) {
        Debug::LogError(origin_ + ": '" + key + "': " + what + "; the default is used");
    }

    // All or nothing: pairs gather in a local list, and one bad reason returns before the config
    // is touched. A good object replaces the earlier list instead of merging with it, so an empty
    // object in the headless pass removes the top-level failures.
    void ReadFailures(const json& v, const std::string& at, StoreConfig& config) {
        if (!v.is_object()) return Bad(at, "expected {\"product id or *\": \"reason\"}");
        std::vector<std::pair<std::string, PurchaseFailureReason>> out;
        for (auto it = v.begin(); it != v.end(); ++it) {
            auto r = it.value().is_string() ? PurchaseFailureFromString(it.value().get<std::string>()) : std::nullopt;
            if (!r) return Bad(at + "." + it.key(), "expected a purchase failure reason");
            out.emplace_back(it.key(), *r);
        }
        config.failPurchases = std::move(out);
    }

    // Unlike the failure table, one bad product is dropped and the rest are kept. The finished
    // list replaces the earlier catalogue as a whole.
    void ReadCatalogue(const json& v, const std::string& at, StoreConfig& config) {
        if (!v.is_array()) return Bad(at, "expected a list of products");
        std::vector<CatalogueEntry> out;
        for (size_t i = 0; i < v.size(); ++i) {
            const json& e = v[i];
            const std::string here = at + "[" + std::to_string(i) + "]";
            CatalogueEntry entry;
            // The order of the tests matters: indexing a const json object with a missing key is
            // undefined, so contains() must come before e["id"].
            if (!e.is_object() || !e.contains("id") || !e["id"].is_string() || e["id"].get<std::string>().empty()) {
                Bad(here, "expected a product with a non-empty \"id\"");
                continue;
            }
            entry.id = e["id"].get<std::string>();
            // A missing type reads as an empty string and ends in the error branch, so a product
            // must state its type to be sold.
            const std::string type = e.value("type", "");
            if (type == "Consumable") entry.type = ProductType::Consumable;
            else if (type == "NonConsumable") entry.type = ProductType::NonConsumable;
            else {
                Bad(here + ".type", "expected \"Consumable\" or \"NonConsumable\"; the product is left out");
                continue;
            }
            for (auto it = e.begin(); it != e.end(); ++it) {
                const std::string& k = it.key();
                if (k == "id" || k == "type") continue;
                // A known key with the wrong value type fails the first two tests and is logged by
                // the third. The product stays in the list with that field's default, such as
                // available = true.
                if ((k == "title" || k == "description" || k == "price") && it.value().is_string()) {
                    (k == "title" ? entry.title : k == "description" ? entry.description : entry.price) = it.value().get<std::string>();
                } else if (k == "available" && it.value().is_boolean()) {
                    entry.available = it.value().get<bool>();
                } else if (k == "title" || k == "description" || k == "price" || k == "available") {
                    Bad(here + "." + k, "wrong value type");
                } else {
                    Debug::LogWarning(origin_ + ": unknown key '" + here + "." + k + "' ignored");
                }
            }
            out.push_back(std::move(entry));
        }
        config.catalogue = std::move(out);
    }

    std::string origin_;
};

}  // namespace

StoreConfig ParseStoreConfig(const std::string& text, const std::string& origin, bool headless) {
    StoreConfig config;
    // With exceptions off, malformed text yields a discarded value, which the next test catches
    // together with valid JSON that is not an object.
    json root = json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (root.is_discarded() || !root.is_object()) {
        Debug::LogError(origin + ": not a JSON object; the store sells nothing");
        return config;
    }
    ConfigReader reader(origin);
    reader.Apply(root, "", config, true);
    // Runs second so its values land on top: initDelaySeconds 1 at the top level and 0 in the
    // headless object give 0, and keys it does not name keep their top-level values.
    if (headless && root.contains("headless")) {
        if (root["headless"].is_object()) reader.Apply(root["headless"], "headless.", config, false);
        else Debug::LogError(origin + ": 'headless' must be an object; it is ignored");
    }
    return config;
}

StoreConfig LoadStoreConfig(const std::string& path, bool headless) {
    std::ifstream in(path);
    if (!in) {
        Debug::LogError(path + ": cannot be read; the store sells nothing");
        return {};
    }
    std::stringstream text;
    // An empty file leaves the text empty, which the parser then reports as not a JSON object.
    text << in.rdbuf();
    return ParseStoreConfig(text.str(), path, headless);
}

}  // namespace engine::store
