#include "platform/crypto/crypto.h"

#include <openssl/err.h>
#include <openssl/evp.h>

#include <climits>
#include <memory>
#include <string>

namespace engine::crypto {
namespace {

// OpenSSL reports through a per-thread error queue. Take its oldest entry into the message and
// empty the queue, so a later, unrelated failure on this thread does not report a stale reason.
[[noreturn]] void Fail(const std::string& what) {
    std::string message = "crypto: " + what;
    if (unsigned long code = ERR_get_error(); code != 0) {
        char reason[256];
        ERR_error_string_n(code, reason, sizeof reason);
        message += " (";
        message += reason;
        message += ")";
    }
    ERR_clear_error();
    throw CryptoError(message);
}

int CheckedLength(std::size_t size, const char* what) {
    if (size > static_cast<std::size_t>(INT_MAX - static_cast<int>(AesBlockSize))) {
        Fail(std::string(what) + " is too large");
    }
    return static_cast<int>(size);
}

struct CipherFree {
    void operator()(EVP_CIPHER* cipher) const { EVP_CIPHER_free(cipher); }
};
struct ContextFree {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using ContextPtr = std::unique_ptr<EVP_CIPHER_CTX, ContextFree>;

// Fetched once: the implicit fetch behind EVP_aes_256_cbc() looks the algorithm up in the
// provider store on every init, which is a visible part of the cost of encrypting a short text.
// The object stays alive to the end of the run.
const EVP_CIPHER* Aes256Cbc() {
    static const std::unique_ptr<EVP_CIPHER, CipherFree> cipher{
        EVP_CIPHER_fetch(nullptr, "AES-256-CBC", nullptr)};
    if (!cipher) Fail("AES-256-CBC is not available from the OpenSSL providers");
    return cipher.get();
}

std::vector<std::uint8_t> RunCipher(bool encrypt, std::span<const std::uint8_t> key,
                                    std::span<const std::uint8_t> iv, std::span<const std::uint8_t> input) {
    if (key.size() != Aes256KeySize) {
        Fail("AES-256 needs a 32-byte key, got " + std::to_string(key.size()) + " bytes");
    }
    if (iv.size() != AesBlockSize) {
        Fail("AES-CBC needs a 16-byte initialisation vector, got " + std::to_string(iv.size()) + " bytes");
    }
    if (!encrypt && (input.empty() || input.size() % AesBlockSize != 0)) {
        Fail("cipher text of " + std::to_string(input.size()) + " bytes is not a whole number of blocks");
    }
    const int inputLength = CheckedLength(input.size(), "input");

    ContextPtr context{EVP_CIPHER_CTX_new()};
    if (!context) Fail("cannot allocate a cipher context");
    // PKCS#7 padding is the EVP default, so no EVP_CIPHER_CTX_set_padding call.
    if (EVP_CipherInit_ex2(context.get(), Aes256Cbc(), key.data(), iv.data(), encrypt ? 1 : 0, nullptr) !=
        1) {
        Fail("cipher initialisation failed");
    }

    // Update writes at most inputLength + one block, Final at most one block; the buffer is never
    // empty, so data() is a valid pointer even for an empty input.
    std::vector<std::uint8_t> output(input.size() + 2 * AesBlockSize);
    int written = 0;
    if (EVP_CipherUpdate(context.get(), output.data(), &written, input.data(), inputLength) != 1) {
        Fail(encrypt ? "encryption failed" : "decryption failed");
    }
    int finalWritten = 0;
    if (EVP_CipherFinal_ex(context.get(), output.data() + written, &finalWritten) != 1) {
        Fail(encrypt ? "encryption failed" : "bad padding: wrong key, wrong IV or corrupted data");
    }
    output.resize(static_cast<std::size_t>(written) + static_cast<std::size_t>(finalWritten));
    return output;
}

}  // namespace

std::vector<std::uint8_t> Pbkdf2HmacSha1(std::span<const std::uint8_t> password,
                                         std::span<const std::uint8_t> salt, int iterations,
                                         std::size_t outputLength) {
    if (iterations < 1) Fail("PBKDF2 needs at least one iteration");
    if (outputLength == 0) Fail("PBKDF2 output length must be at least one byte");
    const int passwordLength = CheckedLength(password.size(), "password");
    const int saltLength = CheckedLength(salt.size(), "salt");
    const int keyLength = CheckedLength(outputLength, "output length");

    // OpenSSL treats a null salt as "not set" rather than empty; point an empty one at a real byte.
    static constexpr std::uint8_t empty = 0;
    const std::uint8_t* saltData = salt.empty() ? &empty : salt.data();
    const char* passwordData = password.empty() ? "" : reinterpret_cast<const char*>(password.data());

    std::vector<std::uint8_t> key(outputLength);
    if (PKCS5_PBKDF2_HMAC(passwordData, passwordLength, saltData, saltLength, iterations, EVP_sha1(),
                          keyLength, key.data()) != 1) {
        Fail("PBKDF2 derivation failed");
    }
    return key;
}

std::vector<std::uint8_t> Aes256CbcEncrypt(std::span<const std::uint8_t> key,
                                           std::span<const std::uint8_t> iv,
                                           std::span<const std::uint8_t> plain) {
    return RunCipher(true, key, iv, plain);
}

std::vector<std::uint8_t> Aes256CbcDecrypt(std::span<const std::uint8_t> key,
                                           std::span<const std::uint8_t> iv,
                                           std::span<const std::uint8_t> cipher) {
    return RunCipher(false, key, iv, cipher);
}

}  // namespace engine::crypto
