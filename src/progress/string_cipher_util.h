// Turns a text into a cipher text and back. It keeps saved progress safe from casual editing,
// not from a determined attacker: the pass phrase, salt and IV are fixed settings of the build,
// and the same text always gives the same cipher text, which the preference store relies on to
// find an entry again under its encrypted name.
//
// Cipher text form: the cipher bytes as upper-case hex pairs joined by "-" ("0A-FF-3C"), always
// a whole number of 16-byte blocks. Texts are UTF-8 both ways.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace Orvane::Utils {

// A cipher text that cannot be decrypted: a piece that is not a hex byte, a byte count that is
// not a whole number of blocks, or a failed padding check (wrong pass phrase, salt or IV,
// corrupted or truncated data).
class CipherError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class StringCipherUtil {
public:
    // Key size in bits; the derived key is Keysize / 8 = 32 bytes.
    static constexpr int Keysize = 256;

    // The defaults come from the build (CITYBUS_CIPHER_PASSPHRASE, _IV, _SALT). The setters are
    // for tools and tests; nothing in the game calls them. They are read under a lock, but
    // changing a default while another thread encrypts gives that call either value.
    static std::string DefaultPassPhrase();
    static void SetDefaultPassPhrase(std::string passPhrase);
    static std::vector<std::uint8_t> DefaultInitVectorBytes();
    static void SetDefaultInitVectorBytes(std::vector<std::uint8_t> initVector);
    static std::vector<std::uint8_t> DefaultSalt();
    static void SetDefaultSalt(std::vector<std::uint8_t> salt);

    // The shared instance every caller uses. It is created during static initialisation, so it
    // holds the build's default IV whatever SetDefaultInitVectorBytes does later.
    static StringCipherUtil& Instance();

    // Takes the current DefaultInitVectorBytes.
    StringCipherUtil();

    // The IV of this instance; 16 bytes, or Encrypt and Decrypt throw.
    std::vector<std::uint8_t> InitVectorBytes;

    // Null in, null out. A null passPhrase or salt selects the default. Cannot fail for a
    // non-null text with a 16-byte InitVectorBytes.
    std::optional<std::string> Encrypt(
        const std::optional<std::string>& plainText,
        const std::optional<std::string>& passPhrase = std::nullopt,
        const std::optional<std::vector<std::uint8_t>>& salt = std::nullopt) const;

    // Null or empty in, null out. Hex digits may be upper- or lower-case. Throws CipherError for
    // anything Encrypt with the same pass phrase, salt and IV could not have produced, as far as
    // the padding check can tell. Bytes that are not valid UTF-8 (only garbage from a wrong key
    // that slipped past the padding check, or a non-UTF-8 input) come back as U+FFFD, so the
    // result is always valid UTF-8.
    std::optional<std::string> Decrypt(
        const std::optional<std::string>& cipherText,
        const std::optional<std::string>& passPhrase = std::nullopt,
        const std::optional<std::vector<std::uint8_t>>& salt = std::nullopt) const;

    // Deriving the key (PBKDF2, 1000 iterations) is nearly all of a call's cost, so keys are kept
    // per (pass phrase, salt) for the run; results are the same either way. Turning the cache
    // off also empties it. On by default; the switch exists for the benchmark.
    static void SetKeyCacheEnabled(bool enabled);
    static bool KeyCacheEnabled();
};

}  // namespace Orvane::Utils
