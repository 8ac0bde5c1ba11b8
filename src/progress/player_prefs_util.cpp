#include "progress/player_prefs_util.h"

#include <algorithm>

#include "platform/core/format.h"
#include "platform/core/prefs.h"
#include "progress/string_cipher_util.h"

namespace Orvane::Utils {

namespace {

// Encrypt cannot fail for a present text under the shared instance's 16-byte IV.
std::string Encrypted(const std::string& text) {
    return *StringCipherUtil::Instance().Encrypt(text);
}

}  // namespace

const std::string& PlayerPrefsUtil::PP_ActiveLevel() {
    static const std::string key = std::string(Prefix) + "ActiveLevelNum";
    return key;
}
const std::string& PlayerPrefsUtil::PP_Coins() {
    static const std::string key = std::string(Prefix) + "Coins";
    return key;
}
const std::string& PlayerPrefsUtil::PP_GameMode() {
    static const std::string key = std::string(Prefix) + "GameMode";
    return key;
}
const std::string& PlayerPrefsUtil::PP_TruckFuelLeft() {
    static const std::string key = std::string(Prefix) + "TruckFuelLeft";
    return key;
}
const std::string& PlayerPrefsUtil::PP_Stars() {
    static const std::string key = std::string(Prefix) + "Stars";
    return key;
}

std::int32_t PlayerPrefsUtil::ActiveLevel() { return GetIntEncrypted(PP_ActiveLevel(), -1); }
void PlayerPrefsUtil::SetActiveLevel(std::int32_t value) { SetIntEncrypted(PP_ActiveLevel(), std::max(0, value)); }
std::int32_t PlayerPrefsUtil::Coins() { return GetIntEncrypted(PP_Coins(), -1); }
void PlayerPrefsUtil::SetCoins(std::int32_t value) { SetIntEncrypted(PP_Coins(), std::max(0, value)); }
std::int32_t PlayerPrefsUtil::GameMode() { return GetIntEncrypted(PP_GameMode(), 0); }
void PlayerPrefsUtil::SetGameMode(std::int32_t mode) { SetIntEncrypted(PP_GameMode(), mode); }

std::int32_t PlayerPrefsUtil::GetInt(const std::string& key, std::int32_t defaultValue) {
    return GetIntEncrypted(key, defaultValue);
}
float PlayerPrefsUtil::GetFloat(const std::string& key, float defaultValue) {
    return GetFloatEncrypted(key, defaultValue);
}
std::optional<std::string> PlayerPrefsUtil::GetString(const std::string& key,
                                                      const std::optional<std::string>& defaultValue) {
    return GetStringEncrypted(key, defaultValue);
}
void PlayerPrefsUtil::SetInt(const std::string& key, std::int32_t value) { SetIntEncrypted(key, value); }
void PlayerPrefsUtil::SetFloat(const std::string& key, float value) { SetFloatEncrypted(key, value); }
void PlayerPrefsUtil::SetString(const std::string& key, const std::string& value) { SetStringEncrypted(key, value); }

float PlayerPrefsUtil::GetTruckFuelLeft(const std::string& truckId) {
    return GetFloatEncrypted(PP_TruckFuelLeft() + truckId, 100.f);
}
void PlayerPrefsUtil::SetTruckFuelLeft(const std::string& truckId, float val) {
    SetFloatEncrypted(PP_TruckFuelLeft() + truckId, val);
}
std::int32_t PlayerPrefsUtil::GetLevelStars(std::int32_t levelNum) {
    return GetIntEncrypted(PP_Stars() + engine::Format::Int(levelNum), 0);
}
void PlayerPrefsUtil::SetLevelStars(std::int32_t levelNum, std::int32_t val) {
    SetIntEncrypted(PP_Stars() + engine::Format::Int(levelNum), val);
}

std::int32_t PlayerPrefsUtil::GetIntEncrypted(const std::string& key, std::int32_t defaultValue) {
    std::optional<std::string> text = GetDecryptedValue(key, engine::Format::Int(defaultValue));
    if (!text) return defaultValue;
    if (auto value = engine::Format::ParseInt(*text)) return *value;
    Discard(key, "does not hold a whole number");
    return defaultValue;
}

float PlayerPrefsUtil::GetFloatEncrypted(const std::string& key, float defaultValue) {
    std::optional<std::string> text = GetDecryptedValue(key, engine::Format::Float(defaultValue));
    if (!text) return defaultValue;
    if (auto value = engine::Format::ParseFloat(*text)) return *value;
    Discard(key, "does not hold a number");
    return defaultValue;
}

std::optional<std::string> PlayerPrefsUtil::GetStringEncrypted(const std::string& key,
                                                               const std::optional<std::string>& defaultValue) {
    return GetDecryptedValue(key, defaultValue);
}

void PlayerPrefsUtil::SetIntEncrypted(const std::string& key, std::int32_t value) {
    SetStringEncrypted(key, engine::Format::Int(value));
}

// Floats use the fixed culture's shortest round-trip text, so a value reads back to the same bits
// on every machine, whatever the player's locale.
void PlayerPrefsUtil::SetFloatEncrypted(const std::string& key, float value) {
    SetStringEncrypted(key, engine::Format::Float(value));
}

void PlayerPrefsUtil::SetStringEncrypted(const std::string& key, const std::string& value) {
    engine::PlayerPrefs::SetString(Encrypted(key), Encrypted(value));
}

void PlayerPrefsUtil::Discard(const std::string& key, const std::string& problem) {
    engine::PlayerPrefs::DiscardDamagedEntry(Encrypted(key), key, problem);
}

// An entry that is present but cannot give a value (not a string, empty, not decryptable) is
// damaged, not missing: the store drops it with an error naming the logical key and keeps the
// file it came from, and the read goes on as for a missing entry. Letting the cipher's error
// escape instead would stop whatever reads the key on every start.
std::optional<std::string> PlayerPrefsUtil::GetDecryptedValue(const std::string& key,
                                                              const std::optional<std::string>& defaultValue) {
    const std::string entryName = Encrypted(key);
    if (engine::PlayerPrefs::HasKey(entryName)) {
        const std::optional<std::string> stored = engine::PlayerPrefs::FindString(entryName);
        if (!stored) {
            Discard(key, "is not a string entry");
        } else if (stored->empty()) {
            Discard(key, "is empty");
        } else {
            try {
                return StringCipherUtil::Instance().Decrypt(*stored);
            } catch (const CipherError& e) {
                Discard(key, std::string("cannot be decrypted (") + e.what() + ")");
            }
        }
    }
    // A missing entry yields the default, encrypted and decrypted on the way.
    return StringCipherUtil::Instance().Decrypt(StringCipherUtil::Instance().Encrypt(defaultValue));
}

}  // namespace Orvane::Utils
