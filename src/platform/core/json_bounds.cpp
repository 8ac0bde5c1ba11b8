/*
 * Scans raw JSON text byte by byte for excessive nesting and cuts excerpts for messages.
 */
#include "platform/core/json_bounds.h"

namespace engine {

std::optional<std::size_t> JsonNestingBeyond(std::string_view text, int maxDepth) {
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // With maxDepth 2, "[[[" returns 2.
            if (++depth > maxDepth) return i;
        } else if ((c == ']' || c == '}') && depth > 0) {
            // Stray closers must not drive depth negative, or later openers would be undercounted.
            --depth;
        }
    }
    return std::nullopt;
}

std::string Excerpt(std::string_view text, std::size_t maxChars) {
    if (text.size() <= maxChars) return std::string(text);
    // text[cut] is the first byte dropped, in range because the text is longer than maxChars.
    std::size_t cut = maxChars;
    // Back up over continuation bytes so a multi-byte character is not split.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return std::string(text.substr(0, cut)) + "…";
}

}  // namespace engine
