// The progress cipher's decode on arbitrary text: it returns a text or throws CipherError, never
// anything else. The first byte picks a second check: a text that is valid UTF-8 encrypts and
// decrypts back to itself.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "progress/string_cipher_util.h"

namespace {

bool ValidUtf8(const std::string& s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > s.size()) return false;
        std::uint32_t cp = n == 1 ? c : c & (0x7F >> n);
        for (std::size_t k = 1; k < n; ++k) {
            const auto d = static_cast<unsigned char>(s[i + k]);
            if ((d >> 6) != 2) return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        const std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < least[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += n;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using Orvane::Utils::CipherError;
    using Orvane::Utils::StringCipherUtil;
    if (size == 0) return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    const StringCipherUtil& cipher = StringCipherUtil::Instance();
    try {
        std::optional<std::string> plain = cipher.Decrypt(text);
        if (text.empty() != !plain.has_value()) std::abort();
    } catch (const CipherError&) {
    }
    if ((data[0] & 1) && ValidUtf8(text)) {
        std::optional<std::string> cipherText = cipher.Encrypt(text);
        if (!cipherText || cipher.Decrypt(*cipherText) != text) std::abort();
    }
    return 0;
}
