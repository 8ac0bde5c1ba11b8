// Symmetric cryptography for the engine: PBKDF2-HMAC-SHA1 key derivation and AES-256-CBC with
// PKCS#7 padding, both on OpenSSL 3's EVP interface. Stateless and safe to call from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace engine::crypto {

// Every failure of this module: bad arguments (key or IV of the wrong size, a cipher text that is
// not a whole number of blocks) and a failed padding check on decryption, which is what a wrong
// key, a wrong IV or corrupted data usually produce. Not always: CBC has no integrity check, so a
// wrong key can also decrypt to garbage with valid-looking padding.
class CryptoError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr std::size_t AesBlockSize = 16;
inline constexpr std::size_t Aes256KeySize = 32;

// The bytes of a text as they are stored (UTF-8 for the engine's strings); a view, no copy.
inline std::span<const std::uint8_t> BytesOf(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// PBKDF2 (RFC 2898) with HMAC-SHA1. Cost grows with iterations and with every started 20-byte
// block of output: 32 bytes take two blocks, so twice the work of 20. Throws for iterations < 1
// or outputLength 0.
std::vector<std::uint8_t> Pbkdf2HmacSha1(std::span<const std::uint8_t> password,
                                         std::span<const std::uint8_t> salt, int iterations,
                                         std::size_t outputLength);

// AES-256-CBC with PKCS#7 padding. key must be 32 bytes and iv 16, else CryptoError. Encryption
// always adds padding (a whole block for an input that is a multiple of 16, empty included), so
// the result is 16..size+16 bytes long.
std::vector<std::uint8_t> Aes256CbcEncrypt(std::span<const std::uint8_t> key,
                                           std::span<const std::uint8_t> iv,
                                           std::span<const std::uint8_t> plain);

// The inverse of Aes256CbcEncrypt. Throws CryptoError for an empty input, an input that is not
// a multiple of 16 bytes, or a failed padding check.
std::vector<std::uint8_t> Aes256CbcDecrypt(std::span<const std::uint8_t> key,
                                           std::span<const std::uint8_t> iv,
                                           std::span<const std::uint8_t> cipher);

}  // namespace engine::crypto
