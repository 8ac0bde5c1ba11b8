// The newer code's saved progress: the level reached, the coin balance, the game mode, stars per
// level and fuel per vehicle, over the engine's preference store.
//
// Every entry written here is encrypted twice over: its name is the cipher text of the logical
// key and its value the cipher text of the value's text, stored as a preference string. Because
// the cipher's salt and IV are fixed, a logical key always maps to the same entry name, which is
// how an entry is found again. The older garage and menu code keeps plain, unprefixed keys in the
// same store; nothing here reads or writes those.
//
// Nothing is flushed here: the game controller saves the store on pause, resume and quit, and the
// store writes itself behind the frame loop.
//
// Cost: a read is three cipher calls (name, default, value), a write two; with the cipher's key
// cache on, each is one AES block or two rather than a PBKDF2 derivation.
//
// Errors: an entry that is present but cannot give a value (not a string, empty, not decryptable,
// or not a number where one is read) reads as the default; the store drops it, logs one error
// naming the logical key and keeps the file it came from aside (PreferenceStore::DiscardDamagedEntry).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace Orvane::Utils {

class PlayerPrefsUtil {
public:
    PlayerPrefsUtil() = delete;  // static only

    static constexpr const char* Prefix = "Game_1_0_";
    // The older code's unprefixed level counter (a plain entry, not handled here).
    static constexpr const char* OldTruckLevelID = "TruckLevelID";

    static const std::string& PP_ActiveLevel();    // "Game_1_0_ActiveLevelNum"
    static const std::string& PP_Coins();          // "Game_1_0_Coins"
    static const std::string& PP_GameMode();       // "Game_1_0_GameMode"
    static const std::string& PP_TruckFuelLeft();  // "Game_1_0_TruckFuelLeft"
    static const std::string& PP_Stars();          // "Game_1_0_Stars"

    // -1 until something is stored; writes store max(0, value).
    static std::int32_t ActiveLevel();
    static void SetActiveLevel(std::int32_t value);
    static std::int32_t Coins();
    static void SetCoins(std::int32_t value);

    // GameController::GameMode as its 32-bit value (this library sits below the game code, which
    // converts). 0 (Levels) until something is stored; any stored number comes back unchanged.
    static std::int32_t GameMode();
    static void SetGameMode(std::int32_t mode);

    // Encrypted reads and writes of the key as given (no prefix is added). A stored text that does
    // not parse as the wanted number reads as the default.
    static std::int32_t GetInt(const std::string& key, std::int32_t defaultValue);
    static float GetFloat(const std::string& key, float defaultValue);
    // Null default, missing entry: null.
    static std::optional<std::string> GetString(const std::string& key, const std::optional<std::string>& defaultValue);
    static void SetInt(const std::string& key, std::int32_t value);
    static void SetFloat(const std::string& key, float value);
    static void SetString(const std::string& key, const std::string& value);

    // Under PP_TruckFuelLeft followed directly by truckId; 100 when nothing is stored.
    static float GetTruckFuelLeft(const std::string& truckId);
    static void SetTruckFuelLeft(const std::string& truckId, float val);
    // Under PP_Stars followed by the level number in decimal; 0 when nothing is stored.
    static std::int32_t GetLevelStars(std::int32_t levelNum);
    static void SetLevelStars(std::int32_t levelNum, std::int32_t val);

private:
    static std::int32_t GetIntEncrypted(const std::string& key, std::int32_t defaultValue);
    static float GetFloatEncrypted(const std::string& key, float defaultValue);
    static std::optional<std::string> GetStringEncrypted(const std::string& key,
                                                         const std::optional<std::string>& defaultValue);
    static void SetIntEncrypted(const std::string& key, std::int32_t value);
    static void SetFloatEncrypted(const std::string& key, float value);
    static void SetStringEncrypted(const std::string& key, const std::string& value);

    // The single read primitive: the stored value decrypted, or the default when the entry is
    // missing or damaged (encrypted and decrypted on the way, so both paths go through the cipher).
    static std::optional<std::string> GetDecryptedValue(const std::string& key,
                                                        const std::optional<std::string>& defaultValue);
    static void Discard(const std::string& key, const std::string& problem);
};

}  // namespace Orvane::Utils
