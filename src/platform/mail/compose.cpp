// What goes into a mail: the address check, header and body encodings, the message text.
#include <cstdio>
#include <cstring>
#include <random>

#include "platform/mail/mail.h"

namespace engine::mail {

namespace {

// Length of the UTF-8 sequence starting at s[i], or 0 when it is not a valid one (overlong forms,
// surrogates and values past U+10FFFF included).
size_t Utf8Length(std::string_view s, size_t i) {
    // The lead byte gives the length n, the first payload bits and min, the smallest code point
    // that needs n bytes. The bytes C0 80 decode to 0, below the two-byte minimum of 0x80, so that
    // overlong form returns 0.
    const auto b = static_cast<unsigned char>(s[i]);
    size_t n;
    unsigned min;
    unsigned cp;
    if (b < 0x80) return 1;
    if ((b & 0xE0) == 0xC0) n = 2, min = 0x80, cp = b & 0x1F;
    else if ((b & 0xF0) == 0xE0) n = 3, min = 0x800, cp = b & 0x0F;
    else if ((b & 0xF8) == 0xF0) n = 4, min = 0x10000, cp = b & 0x07;
    else return 0;
    // A sequence cut off by the end of the text is invalid; checking here keeps the loop below
    // inside s.
    if (i + n > s.size()) return 0;
    for (size_t k = 1; k < n; ++k) {
        const auto c = static_cast<unsigned char>(s[i + k]);
        if ((c & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (c & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}

bool ValidUtf8(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        const size_t n = Utf8Length(s, i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

// The caller must already have refused zero bytes, because strchr also finds the string's
// terminator; IsSingleAddress does so before it splits the address.
bool IsAtextAscii(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || std::strchr("!#$%&'*+-/=?^_`{|}~", c);
}

bool LocalPartOk(std::string_view local) {
    if (local.empty() || local.size() > 64 || local.front() == '.' || local.back() == '.') return false;
    for (size_t i = 0; i < local.size(); ++i) {
        const char c = local[i];
        if (static_cast<unsigned char>(c) >= 0x80) continue;  // an internationalised address
        if (c == '.') {
            // Reading i + 1 stays in range because a dot in last place was refused above.
            if (local[i + 1] == '.') return false;
            continue;
        }
        if (!IsAtextAscii(c)) return false;
    }
    return true;
}

// Walks the labels between dots. An empty label fails, so "a..b" and a trailing dot are refused,
// and at least two labels are needed, so a bare "localhost" is refused too. Bytes from 0x80 up
// pass, for internationalised names.
bool DomainOk(std::string_view domain) {
    if (domain.empty() || domain.size() > 253) return false;
    int labels = 0;
    size_t start = 0;
    for (;;) {
        const size_t dot = domain.find('.', start);
        const std::string_view label = domain.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
        for (char c : label) {
            const bool ascii = static_cast<unsigned char>(c) < 0x80;
            if (ascii && !((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-')) return false;
        }
        ++labels;
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    return labels >= 2;
}

const char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Packs three bytes into 24 bits and writes them as four 6-bit digits; missing bytes count as zero
// and their digits become "=". "Ma" gives "TWE=".
std::string Base64(std::string_view in) {
    std::string out;
    for (size_t i = 0; i < in.size(); i += 3) {
        unsigned v = static_cast<unsigned char>(in[i]) << 16;
        if (i + 1 < in.size()) v |= static_cast<unsigned char>(in[i + 1]) << 8;
        if (i + 2 < in.size()) v |= static_cast<unsigned char>(in[i + 2]);
        out += kBase64[(v >> 18) & 63];
        out += kBase64[(v >> 12) & 63];
        out += i + 1 < in.size() ? kBase64[(v >> 6) & 63] : '=';
        out += i + 2 < in.size() ? kBase64[v & 63] : '=';
    }
    return out;
}

bool HasControl(std::string_view s) {
    for (char c : s) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F) return true;
    }
    return false;
}

std::string DomainOf(const std::string& address) {
    const size_t at = address.rfind('@');
    return at == std::string::npos ? "localhost" : address.substr(at + 1);
}

}  // namespace

// The UTF-8 check covers the whole text first, which is why LocalPartOk and DomainOk can let high
// bytes through without looking at them. A second "@" is refused wherever it stands.
bool IsSingleAddress(std::string_view text) {
    if (text.size() < 3 || text.size() > 254 || !ValidUtf8(text)) return false;
    for (char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b <= 0x20 || b == 0x7F) return false;  // controls, CR, LF, spaces
    }
    const size_t at = text.find('@');
    if (at == std::string_view::npos || text.find('@', at + 1) != std::string_view::npos) return false;
    return LocalPartOk(text.substr(0, at)) && DomainOk(text.substr(at + 1));
}

std::string EncodeHeaderText(std::string_view utf8) {
    bool plain = true;
    for (char c : utf8) {
        const auto b = static_cast<unsigned char>(c);
        plain = plain && b >= 0x20 && b < 0x7F;
    }
    if (plain) return std::string(utf8);
    // 45 bytes make 60 base64 characters: with "=?UTF-8?B?" and "?=" a word stays under 75.
    constexpr size_t kChunk = 45;
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        size_t end = i;
        while (end < utf8.size()) {
            // Grows the word by whole characters: thirty two-byte characters (60 bytes) split into
            // words of 44 and 16 bytes, since a 23rd character would make 46. A character has at
            // most 4 bytes, so each word takes at least one and the outer loop advances.
            size_t n = Utf8Length(utf8, end);
            if (n == 0) n = 1;  // a stray byte travels as it is, inside the encoding
            if (end + n - i > kChunk) break;
            end += n;
        }
        // A line end followed by a space folds the header; decoders drop the white space between
        // neighbouring encoded words, so the text joins up again.
        if (!out.empty()) out += "\r\n ";
        out += "=?UTF-8?B?" + Base64(utf8.substr(i, end - i)) + "?=";
        i = end;
    }
    return out;
}

// Encodes one source line at a time, collecting tokens in `physical` until a soft break or the
// line's end. An empty body stays empty; any other ends with CRLF, so "a" and "a\n" both give
// "a\r\n".
std::string EncodeBody(std::string_view utf8) {
    std::string out;
    size_t i = 0;
    while (i <= utf8.size()) {
        size_t end = utf8.find_first_of("\r\n", i);
        if (end == std::string_view::npos) end = utf8.size();
        const std::string_view line = utf8.substr(i, end - i);
        std::string physical;
        for (size_t k = 0; k < line.size(); ++k) {
            const auto b = static_cast<unsigned char>(line[k]);
            // A space or tab at the end of a line is written as a code, because mail transport may
            // strip it: "a " becomes "a=20".
            const bool last = k + 1 == line.size();
            std::string token;
            if ((b >= 33 && b <= 126 && b != '=') || ((b == ' ' || b == '\t') && !last)) {
                token = static_cast<char>(b);
            } else {
                char hex[4];
                std::snprintf(hex, sizeof hex, "=%02X", b);
                token = hex;
            }
            // 76 characters a line at most, the soft break's "=" included.
            if (physical.size() + token.size() > 75) {
                // Tokens are added whole, so a soft break never splits a "=C3". A line of 76 plain
                // letters goes out as 75 letters and "=", then the last letter.
                out += physical + "=\r\n";
                physical.clear();
            }
            physical += token;
        }
        out += physical;
        if (end >= utf8.size()) break;
        out += "\r\n";
        // CRLF counts as one line end and is stepped over together; a lone CR or LF takes one
        // step.
        i = end + (utf8[end] == '\r' && end + 1 < utf8.size() && utf8[end + 1] == '\n' ? 2 : 1);
    }
    if (!out.empty() && (out.size() < 2 || out.compare(out.size() - 2, 2, "\r\n") != 0)) out += "\r\n";
    return out;
}

std::optional<std::string> ComposeMessage(const Message& m, std::time_t date) {
    // A CR or LF in any of these values would begin a new header line, so they are checked before
    // a header is built.
    if (!IsSingleAddress(m.from) || !IsSingleAddress(m.to) || HasControl(m.subject)) return std::nullopt;
    std::tm tm{};
    // The time is broken down as UTC to match the fixed +0000 in the format below.
    gmtime_r(&date, &tm);
    char dateText[64];
    std::strftime(dateText, sizeof dateText, "%a, %d %b %Y %H:%M:%S +0000", &tm);
    std::random_device random;
    char id[40];
    // Two random 32-bit values and the time make the ID distinct. The longest result is 16 hex
    // digits, a dot and 20 characters of number, 37 in all, which fits the buffer with its
    // terminator.
    std::snprintf(id, sizeof id, "%08x%08x.%lld", random(), random(), static_cast<long long>(date));
    std::string text;
    text += std::string("Date: ") + dateText + "\r\n";
    text += "From: <" + m.from + ">\r\n";
    text += "To: <" + m.to + ">\r\n";
    text += "Subject: " + EncodeHeaderText(m.subject) + "\r\n";
    text += std::string("Message-ID: <") + id + "@" + DomainOf(m.from) + ">\r\n";
    text += "MIME-Version: 1.0\r\n";
    text += "Content-Type: text/plain; charset=UTF-8\r\n";
    text += "Content-Transfer-Encoding: quoted-printable\r\n";
    // The empty line ends the headers; what follows is the body.
    text += "\r\n";
    text += EncodeBody(m.body);
    return text;
}

}  // namespace engine::mail
