// Bounds checked on JSON text before it is parsed. The parser itself copes with deep nesting,
// but everything that walks the tree afterwards (printing a value, copying or destroying a
// scene's objects, loading children) recurses, so the nesting is capped while it is still text.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// The byte offset of the first '[' or '{' (outside strings) that opens level maxDepth + 1, or
// null when the text never nests that deep. One linear pass; malformed text is left to the parser.
std::optional<std::size_t> JsonNestingBeyond(std::string_view text, int maxDepth);

// At most maxChars bytes of `text` for an error message, cut on a UTF-8 character boundary, with
// "…" appended when something was cut.
std::string Excerpt(std::string_view text, std::size_t maxChars = 60);

}  // namespace engine
