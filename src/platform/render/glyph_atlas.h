// Text rasterised once per pixel size into an atlas page (stb_truetype), then laid out as quads.
// Changing the text costs only the layout: no glyph is drawn again and no texture is rebuilt, so
// a HUD clock that changes every frame is as cheap as a fixed label.
//
// Each page holds ASCII, Latin-1, Latin Extended-A (Turkish and central European letters),
// dashes, quotes, bullet, ellipsis, arrows, the euro sign and the two stars (★ ☆); other characters
// show as '?'.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"
#include "platform/ui/graphics.h"

namespace engine {

class GlyphAtlas {
public:
    static constexpr const char* kDefaultFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

    explicit GlyphAtlas(const std::string& fontPath = kDefaultFont);
    ~GlyphAtlas();
    GlyphAtlas(const GlyphAtlas&) = delete;
    GlyphAtlas& operator=(const GlyphAtlas&) = delete;

    // False when the font file could not be read (nothing is drawn then).
    bool ok() const { return !fontData_.empty(); }

    struct Page {
        int pixelSize = 0;
        int width = 0, height = 0;
        std::vector<uint8_t> alpha;  // top row first
        float ascent = 0, descent = 0, lineGap = 0;  // pixels; descent is negative
        // A texture coordinate (t = 0 at the top row) whose bilinear sample is fully covered,
        // amid a solid block the glyphs left free: a plain-coloured quad drawn with the page
        // bound needs no texture change of its own. Negative when the page had no room.
        Vector2 solidUv{-1, -1};
        struct Impl;
        std::unique_ptr<Impl> impl;
        ~Page();
    };
    // The page for a size (4…200 pixels), rasterised on first use.
    const Page& PageFor(int pixelSize);
    // Pages rasterised so far.
    int pagesBuilt() const { return static_cast<int>(pages_.size()); }

    // Pixels, y up; texture coordinates with t = 0 at the page's top row.
    struct Quad {
        Vector2 min, max;
        Vector2 uvMin, uvMax;
    };
    float LineWidth(std::string_view utf8, int pixelSize);
    // Appends one line's quads with the pen starting on the baseline at `pen`.
    void LayoutLine(std::string_view utf8, int pixelSize, Vector2 pen, std::vector<Quad>& out);

    // A whole text in a box (pixels, y up): lines split at "\n" and wrapped at spaces to the box
    // width, placed by the anchor, each line `lineSpacing` × the font's line height apart.
    void LayoutBlock(std::string_view utf8, int pixelSize, float lineSpacing, Rect box, Text::Anchor anchor,
                     std::vector<Quad>& out);
    // The lines LayoutBlock draws.
    std::vector<std::string> WrapLines(std::string_view utf8, int pixelSize, float maxWidth);

private:
    struct Font;
    std::vector<unsigned char> fontData_;
    std::unique_ptr<Font> font_;
    std::map<int, std::unique_ptr<Page>> pages_;
};

// Decodes the next code point of UTF-8 text at `i` (advancing it); broken bytes read as U+FFFD.
uint32_t NextCodePoint(std::string_view text, size_t& i);

}  // namespace engine
