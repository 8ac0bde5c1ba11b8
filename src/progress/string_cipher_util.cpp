#include "progress/string_cipher_util.h"

#include <atomic>
#include <cstddef>
#include <map>
#include <mutex>
#include <span>
#include <string_view>
#include <utility>

#include "platform/crypto/crypto.h"

// The build passes each default as the hex spelling of its bytes, so that no character of a
// chosen pass phrase or salt (quotes, '#', ';', backslashes) needs escaping on the way through
// CMake and the compiler's command line.
#ifndef CITYBUS_CIPHER_PASSPHRASE_HEX
#error "CITYBUS_CIPHER_PASSPHRASE_HEX is set by src/progress/CMakeLists.txt"
#endif
#ifndef CITYBUS_CIPHER_IV_HEX
#error "CITYBUS_CIPHER_IV_HEX is set by src/progress/CMakeLists.txt"
#endif
#ifndef CITYBUS_CIPHER_SALT_HEX
#error "CITYBUS_CIPHER_SALT_HEX is set by src/progress/CMakeLists.txt"
#endif

namespace Orvane::Utils {
namespace {

constexpr int KeyDerivationIterations = 1000;
constexpr std::size_t KeyBytes = StringCipherUtil::Keysize / 8;
// Only the defaults are used in the game; the bound keeps a caller that varies the pass phrase
// from growing the cache without limit.
constexpr std::size_t KeyCacheCapacity = 16;

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// For the build-time settings only: CMake's string(HEX) writes well-formed lower-case pairs.
std::vector<std::uint8_t> BytesFromBuildHex(std::string_view hex) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(hex.size() / 2);
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(static_cast<std::uint8_t>(HexDigit(hex[i]) * 16 + HexDigit(hex[i + 1])));
    }
    return bytes;
}

struct Defaults {
    Defaults()
        : initVector(BytesFromBuildHex(CITYBUS_CIPHER_IV_HEX)),
          salt(BytesFromBuildHex(CITYBUS_CIPHER_SALT_HEX)) {
        const auto bytes = BytesFromBuildHex(CITYBUS_CIPHER_PASSPHRASE_HEX);
        passPhrase.assign(bytes.begin(), bytes.end());
    }
    std::mutex mutex;
    std::string passPhrase;
    std::vector<std::uint8_t> initVector;
    std::vector<std::uint8_t> salt;
};

// Built on first use, so a static initialiser elsewhere that reaches the cipher early still
// finds the build's values.
Defaults& DefaultsState() {
    static Defaults defaults;
    return defaults;
}

struct KeyCache {
    std::mutex mutex;
    std::map<std::pair<std::string, std::vector<std::uint8_t>>, std::vector<std::uint8_t>> keys;
};

KeyCache& KeyCacheState() {
    static KeyCache cache;
    return cache;
}

std::atomic<bool> keyCacheEnabled{true};

std::vector<std::uint8_t> DeriveKey(const std::string& passPhrase, const std::vector<std::uint8_t>& salt) {
    auto derive = [&] {
        return engine::crypto::Pbkdf2HmacSha1(engine::crypto::BytesOf(passPhrase), salt,
                                              KeyDerivationIterations, KeyBytes);
    };
    if (!keyCacheEnabled.load(std::memory_order_relaxed)) return derive();

    KeyCache& cache = KeyCacheState();
    auto id = std::make_pair(passPhrase, salt);
    {
        std::lock_guard lock(cache.mutex);
        if (auto found = cache.keys.find(id); found != cache.keys.end()) return found->second;
    }
    // Derived outside the lock: two threads missing together both pay once, and both get the
    // same bytes, which is cheaper than holding the lock for the derivation's half millisecond.
    auto key = derive();
    std::lock_guard lock(cache.mutex);
    if (cache.keys.size() >= KeyCacheCapacity) cache.keys.clear();
    cache.keys.emplace(std::move(id), key);
    return key;
}

std::string ToHexText(std::span<const std::uint8_t> bytes) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(bytes.empty() ? 0 : bytes.size() * 3 - 1);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i != 0) text.push_back('-');
        text.push_back(digits[bytes[i] >> 4]);
        text.push_back(digits[bytes[i] & 0x0F]);
    }
    return text;
}

[[noreturn]] void FailPiece(std::size_t index, std::string_view piece, const char* why) {
    constexpr std::size_t shown = 16;
    std::string quoted(piece.substr(0, shown));
    if (piece.size() > shown) quoted += "...";
    throw CipherError("cipher text piece " + std::to_string(index + 1) + " \"" + quoted + "\" " + why);
}

std::vector<std::uint8_t> ParseHexText(std::string_view text) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() / 3 + 1);
    std::size_t index = 0;
    for (;;) {
        const std::size_t dash = text.find('-');
        const std::string_view piece = text.substr(0, dash);
        if (piece.empty()) FailPiece(index, piece, "is empty");
        unsigned value = 0;
        for (char c : piece) {
            const int digit = HexDigit(c);
            if (digit < 0) FailPiece(index, piece, "is not a hexadecimal number");
            value = value * 16 + static_cast<unsigned>(digit);
            // Checked per digit, so a long run of digits cannot overflow before it is caught.
            if (value > 255) FailPiece(index, piece, "exceeds 255");
        }
        bytes.push_back(static_cast<std::uint8_t>(value));
        if (dash == std::string_view::npos) break;
        text.remove_prefix(dash + 1);
        ++index;
    }
    return bytes;
}

// Replaces each ill-formed sequence by U+FFFD, one per maximal subpart (the Unicode
// recommendation), so a truncated three-byte character costs one replacement, not three.
std::string ToValidUtf8(std::span<const std::uint8_t> bytes) {
    static constexpr std::string_view replacement = "\xEF\xBF\xBD";
    std::string text;
    text.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const std::uint8_t lead = bytes[i];
        if (lead < 0x80) {
            text.push_back(static_cast<char>(lead));
            ++i;
            continue;
        }
        // Continuation bytes needed, and the allowed range of the first one, which excludes
        // overlong forms, surrogates and code points above U+10FFFF.
        int needed = 0;
        std::uint8_t low = 0x80;
        std::uint8_t high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            needed = 1;
        } else if (lead == 0xE0) {
            needed = 2;
            low = 0xA0;
        } else if (lead == 0xED) {
            needed = 2;
            high = 0x9F;
        } else if (lead >= 0xE1 && lead <= 0xEF) {
            needed = 2;
        } else if (lead == 0xF0) {
            needed = 3;
            low = 0x90;
        } else if (lead >= 0xF1 && lead <= 0xF3) {
            needed = 3;
        } else if (lead == 0xF4) {
            needed = 3;
            high = 0x8F;
        }
        std::size_t end = i + 1;
        int taken = 0;
        while (taken < needed && end < bytes.size() && bytes[end] >= low && bytes[end] <= high) {
            ++end;
            ++taken;
            low = 0x80;
            high = 0xBF;
        }
        if (needed != 0 && taken == needed) {
            text.append(reinterpret_cast<const char*>(bytes.data() + i), end - i);
        } else {
            text.append(replacement);
        }
        i = end;
    }
    return text;
}

template <typename Fn>
auto Guarded(const char* operation, Fn&& fn) {
    try {
        return fn();
    } catch (const engine::crypto::CryptoError& error) {
        throw CipherError(std::string(operation) + ": " + error.what());
    }
}

// Brings the shared instance into being during static initialisation, before main can call a
// setter, so its IV is the build's whatever SetDefaultInitVectorBytes does later.
[[maybe_unused]] const StringCipherUtil& sharedInstanceAtStartup = StringCipherUtil::Instance();

}  // namespace

std::string StringCipherUtil::DefaultPassPhrase() {
    Defaults& d = DefaultsState();
    std::lock_guard lock(d.mutex);
    return d.passPhrase;
}

void StringCipherUtil::SetDefaultPassPhrase(std::string passPhrase) {
    Defaults& d = DefaultsState();
    std::lock_guard lock(d.mutex);
    d.passPhrase = std::move(passPhrase);
}

std::vector<std::uint8_t> StringCipherUtil::DefaultInitVectorBytes() {
    Defaults& d = DefaultsState();
    std::lock_guard lock(d.mutex);
    return d.initVector;
}

void StringCipherUtil::SetDefaultInitVectorBytes(std::vector<std::uint8_t> initVector) {
    Defaults& d = DefaultsState();
    std::lock_guard lock(d.mutex);
    d.initVector = std::move(initVector);
}

std::vector<std::uint8_t> StringCipherUtil::DefaultSalt() {
    Defaults& d = DefaultsState();
    std::lock_guard lock(d.mutex);
    return d.salt;
}

void StringCipherUtil::SetDefaultSalt(std::vector<std::uint8_t> salt) {
    Defaults& d = DefaultsState();
    std::lock_guard lock(d.mutex);
    d.salt = std::move(salt);
}

StringCipherUtil& StringCipherUtil::Instance() {
    static StringCipherUtil instance;
    return instance;
}

StringCipherUtil::StringCipherUtil() : InitVectorBytes(DefaultInitVectorBytes()) {}

std::optional<std::string> StringCipherUtil::Encrypt(
    const std::optional<std::string>& plainText, const std::optional<std::string>& passPhrase,
    const std::optional<std::vector<std::uint8_t>>& salt) const {
    if (!plainText) return std::nullopt;
    return Guarded("encrypt", [&] {
        const auto key =
            DeriveKey(passPhrase ? *passPhrase : DefaultPassPhrase(), salt ? *salt : DefaultSalt());
        const auto cipher =
            engine::crypto::Aes256CbcEncrypt(key, InitVectorBytes, engine::crypto::BytesOf(*plainText));
        return std::optional<std::string>(ToHexText(cipher));
    });
}

std::optional<std::string> StringCipherUtil::Decrypt(
    const std::optional<std::string>& cipherText, const std::optional<std::string>& passPhrase,
    const std::optional<std::vector<std::uint8_t>>& salt) const {
    if (!cipherText || cipherText->empty()) return std::nullopt;
    // Parsed before the key is derived: a malformed text fails without paying for PBKDF2.
    const auto cipher = ParseHexText(*cipherText);
    return Guarded("decrypt", [&] {
        const auto key =
            DeriveKey(passPhrase ? *passPhrase : DefaultPassPhrase(), salt ? *salt : DefaultSalt());
        const auto plain = engine::crypto::Aes256CbcDecrypt(key, InitVectorBytes, cipher);
        return std::optional<std::string>(ToValidUtf8(plain));
    });
}

void StringCipherUtil::SetKeyCacheEnabled(bool enabled) {
    keyCacheEnabled.store(enabled, std::memory_order_relaxed);
    if (!enabled) {
        KeyCache& cache = KeyCacheState();
        std::lock_guard lock(cache.mutex);
        cache.keys.clear();
    }
}

bool StringCipherUtil::KeyCacheEnabled() {
    return keyCacheEnabled.load(std::memory_order_relaxed);
}

}  // namespace Orvane::Utils
