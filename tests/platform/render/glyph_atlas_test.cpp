/*
 * Checks how text becomes textured quads: layout calls fill a caller's vector with quads whose UVs
 * point into an alpha page built for the requested size. The fixture gives each test an atlas of
 * its own, so page counts do not carry over between tests. Most cases lay out text and then judge
 * the quads by UV or by position, while the solid block test also reads the page's texels
 * directly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/render/glyph_atlas.h"

using namespace engine;

namespace {

class GlyphAtlasTest : public ::testing::Test {
protected:
    GlyphAtlas atlas_;
};

TEST_F(GlyphAtlasTest, ChangingTextEveryFrameReusesTheSamePage) {
    ASSERT_TRUE(atlas_.ok());
    std::vector<GlyphAtlas::Quad> quads;
    // Only the text changes here, for example "137 km/h  12:07" at speed 137, while the size stays
    // 24. One page after 200 layouts shows that pages depend on size and not on text.
    for (int speed = 0; speed < 200; ++speed) {
        quads.clear();
        atlas_.LayoutBlock(std::to_string(speed) + " km/h  12:0" + std::to_string(speed % 10), 24, 1,
                           Rect{0, 0, 300, 40}, Text::Anchor::MiddleLeft, quads);
        ASSERT_FALSE(quads.empty());
    }
    EXPECT_EQ(atlas_.pagesBuilt(), 1);
    atlas_.PageFor(40);
    EXPECT_EQ(atlas_.pagesBuilt(), 2);
}

TEST_F(GlyphAtlasTest, EveryCharacterOfTheSetHasItsOwnGlyph) {
    // A character missing from the page would come out as the '?' glyph.
    std::vector<GlyphAtlas::Quad> question, q;
    // Both layouts use size 28, hence the same page, so an equal uvMin would mean the very same
    // glyph cell.
    atlas_.LayoutLine("?", 28, {0, 0}, question);
    for (const char* text : {"ğ", "ş", "İ", "ı", "ü", "ß", "€", "→", "·", "—", "ñ", "é"}) {
        q.clear();
        atlas_.LayoutLine(text, 28, {0, 0}, q);
        ASSERT_EQ(q.size(), 1u) << text;
        EXPECT_NE(q[0].uvMin, question[0].uvMin) << text;
    }
    // Outside the set, and broken UTF-8, read as the replacement mark rather than vanishing.
    size_t i = 0;
    // 0xC3 announces a two-byte sequence, but the string ends after it.
    EXPECT_EQ(NextCodePoint("\xC3", i), 0xFFFDu);
    i = 0;
    // The three bytes carry 0x2, 0x02 and 0x2C, which join to 0x20AC, and the index must move past
    // all three.
    EXPECT_EQ(NextCodePoint("\xE2\x82\xAC", i), 0x20ACu);
    EXPECT_EQ(i, 3u);
}

TEST_F(GlyphAtlasTest, EachPageKeepsASolidBlockThatNoGlyphTouches) {
    // Plain-coloured quads sample the block with the page bound: its bilinear footprint must be
    // fully covered, and no glyph's filtering may reach into it.
    std::string all;
    for (char c = 32; c < 127; ++c) all += c;
    for (int size : {6, 14, 28, 64, 160}) {
        SCOPED_TRACE(size);
        const GlyphAtlas::Page& page = atlas_.PageFor(size);
        ASSERT_GE(page.solidUv.x, 0.0f);
        // Texel centres lie at half positions, so a UV falling on the border at 11 gives 10.5,
        // truncated to 10, and the loops below then read texels 10 and 11 in both directions.
        const float sx = page.solidUv.x * page.width - 0.5f, sy = page.solidUv.y * page.height - 0.5f;
        for (int dy : {0, 1})
            for (int dx : {0, 1}) {
                const size_t i = static_cast<size_t>(static_cast<int>(sy) + dy) * page.width + static_cast<size_t>(static_cast<int>(sx) + dx);
                EXPECT_EQ(page.alpha[i], 255);
            }
        std::vector<GlyphAtlas::Quad> quads;
        atlas_.LayoutLine(all + "ğşİıüßé€→★☆", size, {0, 0}, quads);
        for (const GlyphAtlas::Quad& q : quads) {
            // In texels, widened by the texel a bilinear lookup at the edge reads.
            const float x1 = q.uvMax.x * page.width + 1, y0 = std::min(q.uvMin.y, q.uvMax.y) * page.height - 1;
            const float y1 = std::max(q.uvMin.y, q.uvMax.y) * page.height + 1;
            const bool reaches = x1 > page.width - 4 && y1 > page.height - 4 && y0 < page.height;
            EXPECT_FALSE(reaches) << "a glyph's texels reach the solid block";
        }
    }
}

TEST_F(GlyphAtlasTest, BlocksWrapAtSpacesAndFollowTheirAnchor) {
    // Two units of slack let the long word fit alone but not together with "Linie 42".
    float word = atlas_.LineWidth("Hauptbahnhof", 20);
    auto lines = atlas_.WrapLines("Linie 42 Hauptbahnhof\nEnde", 20, word + 2);
    EXPECT_EQ(lines, (std::vector<std::string>{"Linie 42", "Hauptbahnhof", "Ende"}));
    // A word longer than the box keeps its own line instead of splitting.
    EXPECT_EQ(atlas_.WrapLines("Hauptbahnhof", 20, 5).size(), 1u);

    Rect box{100, 100, 200, 100};
    auto extent = [&](Text::Anchor a) {
        std::vector<GlyphAtlas::Quad> quads;
        atlas_.LayoutBlock("Mitte", 20, 1, box, a, quads);
        Rect r{quads[0].min.x, quads[0].min.y, 0, 0};
        float x1 = r.x, y1 = r.y;
        for (auto& q : quads) {
            r.x = Mathf::Min(r.x, q.min.x), r.y = Mathf::Min(r.y, q.min.y);
            x1 = Mathf::Max(x1, q.max.x), y1 = Mathf::Max(y1, q.max.y);
        }
        r.width = x1 - r.x;
        r.height = y1 - r.y;
        return r;
    };
    Rect upperLeft = extent(Text::Anchor::UpperLeft), centre = extent(Text::Anchor::MiddleCenter),
         lowerRight = extent(Text::Anchor::LowerRight);
    EXPECT_NEAR(upperLeft.x, box.x, 3);
    // Y grows upwards here: the box ends at 200, so the text's top must lie between 192 and 200.
    EXPECT_GT(upperLeft.yMax(), box.yMax() - 8);
    EXPECT_LE(upperLeft.yMax(), box.yMax());
    EXPECT_NEAR(centre.center().x, box.center().x, 2);
    EXPECT_NEAR(lowerRight.xMax(), box.xMax(), 3);
    EXPECT_GE(lowerRight.y, box.y - 6);  // only descenders may dip below
    EXPECT_LT(lowerRight.y, box.y + 10);
}

TEST(GlyphAtlasFont, AMissingFontDrawsNothingAndSaysSo) {
    GlyphAtlas atlas("/nonexistent/font.ttf");
    EXPECT_FALSE(atlas.ok());
    std::vector<GlyphAtlas::Quad> quads;
    atlas.LayoutBlock("text", 20, 1, Rect{0, 0, 100, 20}, Text::Anchor::UpperLeft, quads);
    EXPECT_TRUE(quads.empty());
}

}  // namespace
