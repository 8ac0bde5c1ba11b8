/*
 * Turns a font file into pages of rasterised glyphs, one page per pixel size, and lays UTF-8 text
 * out as textured quads on them. LayoutBlock drives the text path: it wraps the text into lines,
 * measures each for its alignment, and passes it to LayoutLine, which appends the quads. Each step
 * takes its metrics from PageFor, which builds a page on the first request for a size and keeps
 * it. Measuring and placing add up advances and kerning by the same rules, and must go on doing so
 * for aligned text to land where it was measured.
 */
#include "platform/render/glyph_atlas.h"

#include <fstream>
#include <iterator>

#include "platform/core/log.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
// The rectangle packer first: stb_truetype packs tighter when it is present.
#define STBRP_STATIC
#define STB_RECT_PACK_IMPLEMENTATION
#include <stb_rect_pack.h>
#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>
#pragma GCC diagnostic pop

namespace engine {

namespace {

// A run of consecutive code points: {32, 95} covers 32 to 126.
struct Range {
    int first, count;
};
// The character set of every page; see the header.
constexpr Range kRanges[] = {{32, 95},  {160, 224}, {8211, 2}, {8216, 7},
                             {8226, 1}, {8230, 1},  {8364, 1}, {8592, 4}, {9733, 2}, {65533, 1}};
// Sizes the glyph tables and the packing request, so a range added above reaches them and Locate
// without further edits.
constexpr int kRangeCount = static_cast<int>(sizeof(kRanges) / sizeof(kRanges[0]));

}  // namespace

// stb keeps a pointer into the font file's bytes, so `fontData_` must stay in place and unchanged
// while this is used.
struct GlyphAtlas::Font {
    stbtt_fontinfo info;
};

// One glyph table per entry of `kRanges`, in the same order. `scale` turns font units into pixels
// for kerning and line metrics.
struct GlyphAtlas::Page::Impl {
    std::vector<stbtt_packedchar> chars[kRangeCount];
    float scale = 1;
};

// Defined here because `Impl` is a complete type only in this file.
GlyphAtlas::Page::~Page() = default;

// Decodes one code point and moves `i` past it; `i` must be below the size on entry. At least one
// byte is consumed even on bad input, so loops over a string end. Malformed input yields 0xFFFD.
uint32_t NextCodePoint(std::string_view s, size_t& i) {
    auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = byte(i++);
    if (c < 0x80) return c;
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
    if (extra < 0 || i + static_cast<size_t>(extra) > s.size()) return 0xFFFD;
    // The mask keeps the payload bits of the lead byte. For E2 82 AC, `extra` is 2 and the mask
    // 0x0F: 2, then 0x82, then 0x20AC, the euro sign.
    uint32_t cp = c & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
        unsigned char d = byte(i);
        // `i` stays on the offending byte, so a character that follows a broken sequence is still
        // read.
        if ((d & 0xC0) != 0x80) return 0xFFFD;
        cp = (cp << 6) | (d & 0x3F);
        ++i;
    }
    return cp;
}

GlyphAtlas::GlyphAtlas(const std::string& fontPath) : font_(std::make_unique<Font>()) {
    std::ifstream in(fontPath, std::ios::binary);
    if (in) fontData_.assign(std::istreambuf_iterator<char>(in), {});
    // The emptiness test comes first so that stb is not handed a missing file's zero bytes.
    if (fontData_.empty() || !stbtt_InitFont(&font_->info, fontData_.data(), stbtt_GetFontOffsetForIndex(fontData_.data(), 0))) {
        Debug::LogError("cannot read the font '" + fontPath + "': text is not drawn");
        fontData_.clear();
    }
}

GlyphAtlas::~GlyphAtlas() = default;

const GlyphAtlas::Page& GlyphAtlas::PageFor(int pixelSize) {
    // Sizes outside 4 to 200 share the page of the nearest limit, so a request for 260 is measured
    // and drawn at 200.
    pixelSize = Mathf::Clamp(pixelSize, 4, 200);
    auto found = pages_.find(pixelSize);
    if (found != pages_.end()) return *found->second;

    auto page = std::make_unique<Page>();
    page->impl = std::make_unique<Page::Impl>();
    page->pixelSize = pixelSize;
    if (ok()) {
        // stb takes this negative form as the em size instead of the ascent-to-descent height; the
        // scale computed below uses the same measure, so kerning and line heights match the
        // glyphs.
        float fontSize = STBTT_POINT_SIZE(static_cast<float>(pixelSize));
        // Grow the page until every glyph fits: a full page drops glyphs silently otherwise.
        for (int side = 256;; side *= 2) {
            int w = side, h = side;
            page->alpha.assign(static_cast<size_t>(w) * h, 0);
            stbtt_pack_context pc{};
            // One texel of padding keeps neighbouring glyphs from bleeding into each other under
            // linear filtering.
            stbtt_PackBegin(&pc, page->alpha.data(), w, h, 0, 1, nullptr);
            stbtt_pack_range ranges[kRangeCount];
            for (int r = 0; r < kRangeCount; ++r) {
                // The tables are reset for each attempt, since positions from a smaller page do
                // not apply to a larger one.
                page->impl->chars[r].assign(static_cast<size_t>(kRanges[r].count), stbtt_packedchar{});
                ranges[r] = stbtt_pack_range{fontSize, kRanges[r].first, nullptr, kRanges[r].count,
                                             page->impl->chars[r].data(), 0, 0};
            }
            int packed = stbtt_PackFontRanges(&pc, fontData_.data(), 0, ranges, kRangeCount);
            stbtt_PackEnd(&pc);
            page->width = w;
            page->height = h;
            // The side doubles from 256 and stops at 4096 even if some glyphs still do not fit.
            if (packed || side >= 4096) break;
        }
        // The packer fills rows from the top: the bottom-right corner is left free unless the
        // page is full. Two empty texels around the block keep it out of every glyph's filtering.
        constexpr int kSolid = 4, kClear = kSolid + 2;
        const int w = page->width, h = page->height;
        // All 36 texels of the 6 by 6 corner must be empty, or no block is written and `solidUv`
        // keeps its initial value.
        bool free = w >= kClear && h >= kClear;
        for (int y = h - kClear; free && y < h; ++y)
            for (int x = w - kClear; x < w; ++x) free = free && page->alpha[static_cast<size_t>(y) * w + x] == 0;
        if (free) {
            for (int y = h - kSolid; y < h; ++y)
                for (int x = w - kSolid; x < w; ++x) page->alpha[static_cast<size_t>(y) * w + x] = 255;
            // The middle of the block, so filtering reads only full texels: on a page of 256 the
            // block covers 252 to 255 and the coordinate is 254 / 256.
            page->solidUv = {(w - kSolid / 2.0f) / w, (h - kSolid / 2.0f) / h};
        }
        page->impl->scale = stbtt_ScaleForMappingEmToPixels(&font_->info, static_cast<float>(pixelSize));
        int ascent, descent, gap;
        stbtt_GetFontVMetrics(&font_->info, &ascent, &descent, &gap);
        page->ascent = ascent * page->impl->scale;
        // stb gives the descent as a negative number, which is why line heights subtract it.
        page->descent = descent * page->impl->scale;
        page->lineGap = gap * page->impl->scale;
    }
    return *pages_.emplace(pixelSize, std::move(page)).first->second;
}

namespace {

// Range and index of a code point on a page, with '?' for what the page lacks.
std::pair<int, int> Locate(uint32_t cp) {
    // Code point 8364 is found in range 6 at index 0.
    for (int r = 0; r < kRangeCount; ++r)
        if (cp >= static_cast<uint32_t>(kRanges[r].first) && cp < static_cast<uint32_t>(kRanges[r].first + kRanges[r].count))
            return {r, static_cast<int>(cp) - kRanges[r].first};
    // Index 31, which holds only while the first range starts at 32.
    return {0, '?' - 32};
}

}  // namespace

// Sums the advances, not the inked widths, so spaces at the end count too. Without a usable font
// the width is 0.
float GlyphAtlas::LineWidth(std::string_view utf8, int pixelSize) {
    const Page& page = PageFor(pixelSize);
    if (!ok()) return 0;
    float x = 0;
    uint32_t prev = 0;
    for (size_t i = 0; i < utf8.size();) {
        uint32_t cp = NextCodePoint(utf8, i);
        auto [r, index] = Locate(cp);
        if (prev) x += stbtt_GetCodepointKernAdvance(&font_->info, static_cast<int>(prev), static_cast<int>(cp)) * page.impl->scale;
        x += page.impl->chars[r][static_cast<size_t>(index)].xadvance;
        prev = cp;
    }
    return x;
}

// `pen` is the left end of the baseline. Quads are appended, so the caller clears `out` when
// starting a new text.
void GlyphAtlas::LayoutLine(std::string_view utf8, int pixelSize, Vector2 pen, std::vector<Quad>& out) {
    const Page& page = PageFor(pixelSize);
    if (!ok()) return;
    float x = 0, y = 0;
    uint32_t prev = 0;
    for (size_t i = 0; i < utf8.size();) {
        uint32_t cp = NextCodePoint(utf8, i);
        auto [r, index] = Locate(cp);
        if (prev) x += stbtt_GetCodepointKernAdvance(&font_->info, static_cast<int>(prev), static_cast<int>(cp)) * page.impl->scale;
        prev = cp;
        stbtt_aligned_quad q;
        // This also advances `x`. The result is flipped for the interface: y0 = -10 and y1 = 2
        // around a pen at 100 give a quad from 98 to 110, with the top and bottom texture
        // coordinates swapped to match.
        stbtt_GetPackedQuad(page.impl->chars[r].data(), page.width, page.height, index, &x, &y, &q, 0);
        if (q.x1 <= q.x0 || q.y1 <= q.y0) continue;  // blanks advance only
        // stb counts y down from the baseline; the interface counts up.
        out.push_back(Quad{{pen.x + q.x0, pen.y - q.y1}, {pen.x + q.x1, pen.y - q.y0}, {q.s0, q.t1}, {q.s1, q.t0}});
    }
}

// Splits at newlines first, then wraps each paragraph. There is at least one line in the result,
// and an empty paragraph gives an empty line. A `maxWidth` of 0 or less turns wrapping off.
std::vector<std::string> GlyphAtlas::WrapLines(std::string_view utf8, int pixelSize, float maxWidth) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (true) {
        size_t nl = utf8.find('\n', start);
        std::string_view para = utf8.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
        // Greedy at spaces; a single word wider than the box stays whole on its own line.
        std::string line;
        size_t pos = 0;
        while (pos <= para.size()) {
            size_t space = para.find(' ', pos);
            std::string_view word = para.substr(pos, space == std::string_view::npos ? std::string_view::npos : space - pos);
            std::string candidate = line.empty() ? std::string(word) : line + " " + std::string(word);
            // The whole candidate is measured again so that kerning across the space counts. Half
            // a pixel of slack stops a box sized to its own text from wrapping through rounding.
            if (!line.empty() && maxWidth > 0 && LineWidth(candidate, pixelSize) > maxWidth + 0.5f) {
                lines.push_back(line);
                line = std::string(word);
            } else {
                line = candidate;
            }
            if (space == std::string_view::npos) break;
            pos = space + 1;
        }
        lines.push_back(line);
        if (nl == std::string_view::npos) break;
        start = nl + 1;
    }
    return lines;
}

void GlyphAtlas::LayoutBlock(std::string_view utf8, int pixelSize, float lineSpacing, Rect box, Text::Anchor anchor,
                             std::vector<Quad>& out) {
    if (!ok() || utf8.empty()) return;
    const Page& page = PageFor(pixelSize);
    std::vector<std::string> lines = WrapLines(utf8, pixelSize, box.width);
    // With ascent 15, descent -4, gap 1 and spacing 1, a line takes 20; three lines make a block
    // of 19 + 2 × 20 = 59, with no gap after the last.
    float lineHeight = (page.ascent - page.descent + page.lineGap) * lineSpacing;
    float blockHeight = (page.ascent - page.descent) + lineHeight * static_cast<float>(lines.size() - 1);
    // Anchors count row by row, three to a row: value 5 is column 2, row 1, the middle right.
    int column = static_cast<int>(anchor) % 3, row = static_cast<int>(anchor) / 3;  // upper, middle, lower
    float top = row == 0 ? box.yMax() : row == 1 ? box.center().y + blockHeight * 0.5f : box.yMin() + blockHeight;
    float baseline = top - page.ascent;
    for (const std::string& line : lines) {
        float width = LineWidth(line, pixelSize);
        float x = column == 0 ? box.xMin() : column == 1 ? box.center().x - width * 0.5f : box.xMax() - width;
        // Whole pixels keep the glyphs as sharp as they were rasterised.
        LayoutLine(line, pixelSize, {Mathf::Round(x), Mathf::Round(baseline)}, out);
        // The running baseline stays unrounded, so the rounding of one line does not add up over
        // the next ones.
        baseline -= lineHeight;
    }
}

}  // namespace engine
