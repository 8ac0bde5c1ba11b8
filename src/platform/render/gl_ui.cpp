// The interface half of the OpenGL backend: canvases' images, texts, raw images and open
// drop-down lists, drawn in the order CollectUiDrawList gives, batched while the texture stays
// the same.
#include <filesystem>

#include "platform/core/log.h"
#include "platform/render/gl_internal.h"
#include "platform/render/image_io.h"
#include "platform/render/raw_image.h"
#include "platform/ui/widgets.h"

namespace engine {

namespace {

// Clamping comes before the cast, so a component of 1.2 becomes 255; unclamped it would be 306,
// which wraps to 50 in eight bits.
uint8_t Byte(float v) { return static_cast<uint8_t>(Mathf::RoundToInt(Mathf::Clamp01(v) * 255.0f)); }

// A rectangle's point at fractions (s, t) of its width and height.
Vector2 At(const Rect& r, float s, float t) { return {r.x + r.width * s, r.y + r.height * t}; }

// Where a ray from `pivot` along `dir` leaves the rectangle (pivot inside or on its edge).
Vector2 ExitPoint(const Rect& r, Vector2 pivot, Vector2 dir) {
    // Each side that the ray heads for gives a distance along `dir`, and the smallest one wins. In
    // a 100 by 50 rectangle at the origin, pivot (50, 25) and direction (0.6, 0.8) give 83.3 for
    // the right side and 31.25 for the top, so the ray leaves at (68.75, 50).
    float t = 1e30f;
    // The threshold matters when the pivot lies on an edge. The cosine of 90 degrees comes out as
    // a tiny number instead of zero, and a distance of 0 divided by it would stop the ray at the
    // pivot.
    if (dir.x > 1e-6f) t = Mathf::Min(t, (r.xMax() - pivot.x) / dir.x);
    if (dir.x < -1e-6f) t = Mathf::Min(t, (r.xMin() - pivot.x) / dir.x);
    if (dir.y > 1e-6f) t = Mathf::Min(t, (r.yMax() - pivot.y) / dir.y);
    if (dir.y < -1e-6f) t = Mathf::Min(t, (r.yMin() - pivot.y) / dir.y);
    // Rounding can put a pivot slightly past its edge and make the distance negative; the ray must
    // not run backwards.
    return pivot + dir * Mathf::Max(t, 0.0f);
}

}  // namespace

// Local rectangle points, transformed and emitted by the caller's lambda.
struct UiEmitter {
    // The emitter only appends to the backend's vertex list and switches its current texture; the
    // drawing itself happens in FlushUi.
    GlBackend::Impl& m;
    // Identity for shapes whose points are already in window pixels, such as laid-out glyphs,
    // drop-down rows and the focus frame.
    Matrix4x4 toWorld;
    Color color;
    GLuint texture;
    // Read only through Uv. Text emitters leave this and `uvRect` empty, because they pass texture
    // coordinates with each quad.
    Rect local;   // the rectangle the texture spans
    Rect uvRect;  // the texture part it spans

    // Maps a local point to the same fraction of `uvRect`. With `local` 200 wide from x = 0 and
    // `uvRect` starting at 0.5 with width 0.5, the point x = 50 is at fraction 0.25 and gets
    // 0.625. A side of zero length gives fraction 0, which avoids dividing by zero.
    Vector2 Uv(Vector2 p) const {
        float s = local.width != 0 ? (p.x - local.x) / local.width : 0;
        float t = local.height != 0 ? (p.y - local.y) / local.height : 0;
        return {uvRect.x + s * uvRect.width, uvRect.y + t * uvRect.height};
    }
    // Set by Begin and not reset afterwards, so finish with one emitter before another one changes
    // the bound texture.
    bool solid = false;  // plain colour drawn from the bound glyph page's solid block
    Vector2 solidUv{};
    // Positions are transformed here on the CPU, so shapes with different matrices can share one
    // draw call.
    void Vertex(Vector2 p, Vector2 uv) {
        if (solid) uv = solidUv;
        Vector3 w = toWorld.MultiplyPoint3x4({p.x, p.y, 0});
        m.uiVertices.push_back({w.x, w.y, uv.x, uv.y, Byte(color.r), Byte(color.g), Byte(color.b), Byte(color.a)});
    }
    // Must run before the vertices of each shape are added, since it decides which texture, and
    // for plain colours which coordinates, they use.
    void Begin() {
        // A plain-coloured quad after text keeps the text's page bound: one draw call fewer
        // for every panel or bar that follows a label.
        if (texture == m.whiteTexture && m.uiTexture != texture) {
            // Only glyph pages that have a solid block are listed in `solidUvs`. If a sprite, or
            // no texture yet, is current, the search fails and the white texture is bound in the
            // usual way.
            auto found = m.solidUvs.find(m.uiTexture);
            if (found != m.solidUvs.end()) {
                solid = true;
                solidUv = found->second;
                return;
            }
        }
        if (m.uiTexture != texture) {
            // The queued vertices belong to the old texture, so they have to be drawn before
            // `uiTexture` changes.
            m.FlushUi();
            m.uiTexture = texture;
        }
    }
    // Texture coordinates follow from the position, so a fan of triangles shows the matching cut
    // of the sprite. The winding is free because DrawUi turns face culling off.
    void Triangle(Vector2 a, Vector2 b, Vector2 c) {
        Begin();
        Vertex(a, Uv(a));
        Vertex(b, Uv(b));
        Vertex(c, Uv(c));
    }
    // A local rectangle with its own texture coordinates.
    void Quad(const Rect& r, const Rect& uv) {
        Begin();
        // Both arrays list the corners in the same order, around the rectangle from its minimum
        // corner, so one index picks a position and its texture coordinate. The triangles 0-1-2
        // and 0-2-3 share the diagonal.
        Vector2 p[4] = {At(r, 0, 0), At(r, 0, 1), At(r, 1, 1), At(r, 1, 0)};
        Vector2 t[4] = {At(uv, 0, 0), At(uv, 0, 1), At(uv, 1, 1), At(uv, 1, 0)};
        for (int i : {0, 1, 2, 0, 2, 3}) Vertex(p[i], t[i]);
    }
    // Takes the texture part from where `r` lies inside `local`, so a smaller rectangle crops the
    // sprite instead of squeezing all of it in.
    void Quad(const Rect& r) {
        Vector2 a = Uv(r.position()), b = Uv({r.xMax(), r.yMax()});
        Quad(r, Rect{a.x, a.y, b.x - a.x, b.y - a.y});
    }
};

// Draws the queued triangles in the order they were added, which keeps later items on top. It
// relies on the program, vertex array and blending that DrawUi has set, and does nothing on an
// empty queue.
void GlBackend::Impl::FlushUi() {
    if (uiVertices.empty()) return;
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, uiTexture ? uiTexture : whiteTexture);
    glBindBuffer(GL_ARRAY_BUFFER, uiVbo);
    // Each batch hands over the whole vertex list as new buffer contents, so a batch need not fit
    // the size of an earlier one.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(uiVertices.size() * sizeof(UiVertex)), uiVertices.data(), GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(uiVertices.size()));
    uiVertices.clear();
}

// Loads a sprite's image on first use and returns the cached texture afterwards. The key is the
// path, so sprites cut from one image share a texture. `width` and `height` receive the size of
// the whole image, which callers need to turn pixel rectangles into texture fractions.
GLuint GlBackend::Impl::SpriteTexture(const Sprite& sprite, int& width, int& height) {
    gl::TextureGpu& g = spriteTextures[sprite.texturePath];
    // A new map entry has id 0. A failed load also gets a real id below, so the file is not tried
    // again on each frame.
    if (!g.id) {
        std::vector<uint8_t> rgba;
        std::string error;
        glGenTextures(1, &g.id);
        glBindTexture(GL_TEXTURE_2D, g.id);
        if (image_io::Decode(sprite.texturePath, rgba, g.width, g.height, &error)) {
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, g.width, g.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
            glGenerateMipmap(GL_TEXTURE_2D);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        } else {
            // Logged once; the image then shows its plain colour.
            Debug::LogError(error);
            // One white texel multiplies to the plain colour whatever part of the image is asked
            // for, because coordinates past the edge are clamped.
            const uint8_t white[4] = {255, 255, 255, 255};
            g.width = g.height = 1;
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
            // The default minifying filter expects mipmaps, and a texture without them would count
            // as incomplete and not sample as white.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        }
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    width = g.width;
    height = g.height;
    return g.id;
}

// Returns the atlas of a font name, building it on first use. The map owns the atlases through
// pointers, so a returned reference stays valid when more fonts are added.
GlyphAtlas& GlBackend::Impl::AtlasFor(const std::string& font) {
    auto it = atlases.find(font);
    if (it != atlases.end()) return *it->second;
    std::unique_ptr<GlyphAtlas> atlas;
    // The empty name stands for the default font.
    if (font.empty()) {
        atlas = std::make_unique<GlyphAtlas>();
    } else {
        // A font is named by its file: a path, or a DejaVu face such as "DejaVuSans-Bold".
        std::string path = font.find('/') != std::string::npos
                               ? font
                               : std::filesystem::path(GlyphAtlas::kDefaultFont).parent_path().string() + "/" + font + ".ttf";
        // A bare name is looked up beside the default font: "DejaVuSans-Bold" becomes that folder
        // plus "/DejaVuSans-Bold.ttf".
        if (std::filesystem::exists(path)) {
            atlas = std::make_unique<GlyphAtlas>(path);
        } else {
            Debug::LogWarning("font '" + font + "' not found; texts using it show the default font");
            // The substitute is stored under the missing name, so the warning and the file check
            // happen once per name.
            return *atlases.emplace(font, std::make_unique<GlyphAtlas>()).first->second;
        }
    }
    return *atlases.emplace(font, std::move(atlas)).first->second;
}

// Uploads the page for a size once and returns its texture. Layout and drawing must use the same
// atlas and size, or the quads' coordinates would refer to another page.
GLuint GlBackend::Impl::GlyphTexture(GlyphAtlas& atlas, int pixelSize) {
    const GlyphAtlas::Page& page = atlas.PageFor(pixelSize);
    // Keyed by the page's address, which stays put because the atlas holds each page by pointer.
    GLuint& tex = glyphTextures[&page];
    if (tex) return tex;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (gl::ContextIsEs()) {
        // WebGL has no texture swizzle: the white glyphs are spelled out, four bytes a texel.
        std::vector<unsigned char> rgba(page.alpha.size() * 4, 255);
        // Only the fourth byte changes: a coverage of 128 becomes 255, 255, 255, 128, the same
        // value the swizzle below yields.
        for (size_t i = 0; i < page.alpha.size(); ++i) rgba[i * 4 + 3] = page.alpha[i];
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, page.width, page.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    } else {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, page.width, page.height, 0, GL_RED, GL_UNSIGNED_BYTE, page.alpha.data());
        // White glyphs whose coverage is the alpha: the interface shader needs no text mode.
        const GLint swizzle[4] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
        glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // A negative x marks a page with no room for the solid block. Such a page stays out of the
    // map, and plain quads after its text switch to the white texture.
    if (page.solidUv.x >= 0) solidUvs[tex] = page.solidUv;
    return tex;
}

namespace {

// Draws the visible part of a filled image. Straight fills are one cropped quad; radial fills are
// a fan of triangles from a pivot to the rectangle's outline.
void DrawFilled(UiEmitter& e, const Image& img, const Rect& r) {
    float amount = img.fillAmount();
    if (amount <= 0) return;
    if (img.fillMethod == Image::FillMethod::Horizontal || img.fillMethod == Image::FillMethod::Vertical) {
        e.Quad(img.FilledLocalRect());
        return;
    }
    // Radial fills: a fan from the pivot sweeping `amount` of the method's full turn.
    float total, start;
    Vector2 pivot;
    // The origin indexes the pivot tables below, so it is held to 0 to 3.
    int origin = Mathf::Clamp(img.fillOrigin, 0, 3);
    if (img.fillMethod == Image::FillMethod::Radial360) {
        total = 360;
        pivot = r.center();
        start = -90.0f + 90.0f * origin;  // bottom, right, top, left
    } else if (img.fillMethod == Image::FillMethod::Radial180) {
        total = 180;
        const Vector2 pivots[4] = {At(r, 0.5f, 0), At(r, 0, 0.5f), At(r, 0.5f, 1), At(r, 1, 0.5f)};
        pivot = pivots[origin];
        // The start is the clockwise beginning of the half turn. Origin 0 pivots on the bottom
        // middle and starts at 180 degrees, pointing left; a clockwise fill then passes over the
        // top towards 0.
        start = 180.0f - 90.0f * origin;
    } else {
        total = 90;
        const Vector2 pivots[4] = {At(r, 0, 0), At(r, 0, 1), At(r, 1, 1), At(r, 1, 0)};
        pivot = pivots[origin];
        // From the bottom-left corner a quarter turn starts straight up at 90 degrees; each
        // further origin moves to the next corner and turns the start back by 90.
        start = 90.0f - 90.0f * origin;
    }
    // A clockwise Radial360 fill of 0.25 with origin 2 starts at 90 degrees and sweeps 90, so the
    // fan covers 0 to 90: the upper right quarter.
    float sweep = total * Mathf::Clamp01(amount);
    // Angles run counter-clockwise; a clockwise fill walks them backwards from its start. A
    // counter-clockwise part-turn starts from the far end of its range.
    float from = img.fillClockwise ? start - sweep : (total < 360 ? start - total : start);
    float to = from + sweep;
    std::vector<float> angles;
    // At most 6 degrees per step: a sweep of 90 gives 15 steps and a full turn 60, while small
    // sweeps still get 4.
    const int steps = Mathf::Max(4, Mathf::CeilToInt(sweep / 6.0f));
    for (int i = 0; i <= steps; ++i) angles.push_back(from + (to - from) * i / steps);
    // The rectangle's corners inside the sweep keep its edges straight.
    const Vector2 corners[4] = {At(r, 0, 0), At(r, 1, 0), At(r, 1, 1), At(r, 0, 1)};
    for (const Vector2& c : corners) {
        Vector2 d = c - pivot;
        // A corner that is itself the pivot has no direction and would add a meaningless angle.
        if (d.sqrMagnitude() < 1e-8f) continue;
        // Atan2 answers within half a turn of zero, while `from` can lie far below that. The loops
        // shift the corner by whole turns into the range that begins at `from`, so the comparison
        // with the sweep holds.
        float a = Mathf::Atan2(d.y, d.x) * Mathf::Rad2Deg;
        while (a < from) a += 360;
        while (a > from + 360) a -= 360;
        if (a > from && a < to) angles.push_back(a);
    }
    // The corners were appended after the even steps; neighbours must be in angular order for the
    // fan not to overlap itself.
    std::sort(angles.begin(), angles.end());
    for (size_t i = 0; i + 1 < angles.size(); ++i) {
        float a0 = angles[i] * Mathf::Deg2Rad, a1 = angles[i + 1] * Mathf::Deg2Rad;
        Vector2 p0 = ExitPoint(r, pivot, {Mathf::Cos(a0), Mathf::Sin(a0)});
        Vector2 p1 = ExitPoint(r, pivot, {Mathf::Cos(a1), Mathf::Sin(a1)});
        e.Triangle(pivot, p0, p1);
    }
}

// Splits the rectangle into nine cells: corners keep their size, edges stretch along one axis and
// the centre along both. `border` holds left, bottom, right and top in sprite pixels.
void DrawSliced(UiEmitter& e, const Rect& r, Vector4 border, int texW, int texH) {
    // Borders keep their size (one sprite pixel per canvas unit), shrunk to fit a small rectangle.
    float l = border.x, b = border.y, rt = border.z, t = border.w;
    // Each axis shrinks on its own. Borders of 10 and 10 in a width of 15 give 0.75, so both
    // become 7.5 wide and the middle column has width 0.
    float sx = (l + rt) > r.width ? r.width / (l + rt) : 1, sy = (b + t) > r.height ? r.height / (b + t) : 1;
    float xs[4] = {r.xMin(), r.xMin() + l * sx, r.xMax() - rt * sx, r.xMax()};
    float ys[4] = {r.yMin(), r.yMin() + b * sy, r.yMax() - t * sy, r.yMax()};
    Rect uv = e.uvRect;
    // The texture cuts are not shrunk, so a squeezed border still shows its whole strip of the
    // sprite. Dividing by the texture size turns pixels into fractions.
    float us[4] = {uv.xMin(), uv.xMin() + l / texW, uv.xMax() - rt / texW, uv.xMax()};
    float vs[4] = {uv.yMin(), uv.yMin() + b / texH, uv.yMax() - t / texH, uv.yMax()};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            Rect cell{xs[i], ys[j], xs[i + 1] - xs[i], ys[j + 1] - ys[j]};
            // Skips a middle that the borders have used up, and borders of size 0.
            if (cell.width <= 0 || cell.height <= 0) continue;
            e.Quad(cell, Rect{us[i], vs[j], us[i + 1] - us[i], vs[j + 1] - vs[j]});
        }
}

}  // namespace

// Draws the items in list order into the window, over what is already there. Shapes collect in
// `uiVertices`, and a draw call goes out when the texture changes and once at the end.
void GlBackend::Impl::DrawUi(const std::vector<UiDrawItem>& items, RenderStats& stats) {
    if (!ui.id || items.empty()) return;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, screenW, screenH);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_BLEND);
    // Colour blends by source alpha. Alpha has its own factors, so a translucent quad over an
    // opaque pixel leaves it opaque: 0.5 + 1 × 0.5 = 1.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(ui.id);
    glUniform2f(ui.Loc("uScreen"), static_cast<float>(screenW), static_cast<float>(screenH));
    glBindVertexArray(uiVao);
    // No real texture has the name 0, so the first shape sets its own texture whatever the last
    // call left behind.
    uiTexture = 0;

    std::vector<GlyphAtlas::Quad> glyphs;
    for (const UiDrawItem& item : items) {
        if (item.kind == UiDrawItem::Kind::FocusFrame) {
            // A white frame just outside the focused control, edged in black so that it shows on
            // light and dark controls alike, thick enough to see on a phone.
            const float t = Mathf::Max(3.f, static_cast<float>(screenH) / 180);
            auto frame = [&](const Rect& f, float w, Color c) {
                // The bottom and top strips include the corners and the side strips do not, so no
                // pixel is covered twice.
                const Rect sides[] = {{f.x - w, f.y - w, f.width + 2 * w, w}, {f.x - w, f.yMax(), f.width + 2 * w, w},
                                      {f.x - w, f.y, w, f.height}, {f.xMax(), f.y, w, f.height}};
                for (const Rect& side : sides) {
                    UiEmitter e{*this, Matrix4x4::identity(), c, whiteTexture, side, {0, 0, 1, 1}};
                    e.Quad(side);
                }
            };
            const Rect& f = item.frame;
            frame(f, t, Color{1, 1, 1, 1});
            // The dark frame goes around the white one's outer edge, at half its thickness.
            frame(Rect{f.x - t, f.y - t, f.width + 2 * t, f.height + 2 * t}, t * 0.5f, Color{0.05f, 0.05f, 0.08f, 1});
            continue;
        }
        if (item.kind == UiDrawItem::Kind::DropdownList) {
            Dropdown* d = item.dropdown;
            if (!d) continue;
            for (int i = 0; i < static_cast<int>(d->options.size()); ++i) {
                Rect row = d->OptionScreenRect(i);
                // From the second row on, the background can use the solid block of the glyph page
                // bound by the row before, so rows of equal height can share one draw call.
                UiEmitter bg{*this, Matrix4x4::identity(), i == d->value() ? Color{0.82f, 0.88f, 1, 1} : Color{0.97f, 0.97f, 0.97f, 1},
                             whiteTexture, row, {0, 0, 1, 1}};
                bg.Quad(row);
                // The text takes 55 percent of the row height, 22 pixels in a row of 40, and at
                // least 6.
                int px = Mathf::Max(6, Mathf::RoundToInt(row.height * 0.55f));
                glyphs.clear();
                GlyphAtlas& font = AtlasFor(d->captionText ? d->captionText->font : "");
                font.LayoutBlock(d->options[static_cast<size_t>(i)], px, 1, Rect{row.x + 8, row.y, row.width - 16, row.height},
                                 Text::Anchor::MiddleLeft, glyphs);
                UiEmitter text{*this, Matrix4x4::identity(), Color{0.12f, 0.12f, 0.12f, 1}, GlyphTexture(font, px), {}, {}};
                for (auto& q : glyphs) text.Quad(Rect{q.min.x, q.min.y, q.max.x - q.min.x, q.max.y - q.min.y},
                                                 Rect{q.uvMin.x, q.uvMin.y, q.uvMax.x - q.uvMin.x, q.uvMax.y - q.uvMin.y});
            }
            continue;
        }
        Graphic* g = item.graphic;
        if (!g) continue;
        RectTransform* rt = g->rectTransform();
        if (!rt) continue;
        Rect r = rt->rect();
        Color color = g->drawColor();
        // This also keeps the height from being zero where the aspect ratio divides by it below.
        if (color.a <= 0 || r.width <= 0 || r.height <= 0) continue;
        Matrix4x4 toWorld = rt->localToWorldMatrix();

        if (auto* text = dynamic_cast<Text*>(g)) {
            if (text->text.empty()) continue;
            // Rasterise at the size it shows on screen, so glyphs map one texel to one pixel.
            Vector3 up = toWorld.MultiplyVector({0, 1, 0});
            // The length of the transformed up vector is the vertical scale: font size 14 at scale
            // 1.5 is rasterised at 21 pixels.
            float scale = up.magnitude();
            int px = Mathf::Max(1, Mathf::RoundToInt(static_cast<float>(text->fontSize) * scale));
            glyphs.clear();
            Rect box = rt->worldRect();
            GlyphAtlas& font = AtlasFor(text->font);
            font.LayoutBlock(text->text, px, text->lineSpacing, box, text->alignment, glyphs);
            // The glyphs were laid out in the world rectangle, so the emitter must not apply
            // `toWorld` a second time.
            UiEmitter e{*this, Matrix4x4::identity(), color, GlyphTexture(font, px), {}, {}};
            for (auto& q : glyphs) e.Quad(Rect{q.min.x, q.min.y, q.max.x - q.min.x, q.max.y - q.min.y},
                                          Rect{q.uvMin.x, q.uvMin.y, q.uvMax.x - q.uvMin.x, q.uvMax.y - q.uvMin.y});
            continue;
        }
        if (auto* raw = dynamic_cast<RawImage*>(g)) {
            UiEmitter e{*this, toWorld, color, TextureFor(raw->texture.get()), r, raw->uvRect};
            e.Quad(r);
            continue;
        }
        auto* img = dynamic_cast<Image*>(g);
        if (!img) continue;
        GLuint tex = whiteTexture;
        Rect uv{0, 0, 1, 1};
        int texW = 1, texH = 1;
        Vector4 border;
        if (Sprite* s = img->sprite.get()) {
            tex = SpriteTexture(*s, texW, texH);
            // `textureRect` is in pixels; a rectangle without area means the whole texture.
            if (s->textureRect.width > 0 && s->textureRect.height > 0)
                uv = {s->textureRect.x / texW, s->textureRect.y / texH, s->textureRect.width / texW, s->textureRect.height / texH};
            border = s->border;
        }
        // Without a sprite the 1 by 1 default size would force a plain panel into a square.
        if (img->preserveAspect && img->sprite) {
            float aspect = (uv.width * texW) / Mathf::Max(uv.height * texH, 1e-6f);
            // The longer axis is cut back around the centre. A 64 by 32 sprite has aspect 2; in a
            // 100 by 100 rectangle the height becomes 50 and the y moves up by 25.
            if (r.width / r.height > aspect) {
                float w = r.height * aspect;
                r = {r.center().x - w * 0.5f, r.y, w, r.height};
            } else {
                float h = r.width / aspect;
                r = {r.x, r.center().y - h * 0.5f, r.width, h};
            }
        }
        UiEmitter e{*this, toWorld, color, tex, r, uv};
        // With no borders there is nothing to keep unstretched, and one quad gives the same
        // picture as nine cells.
        bool sliced = img->type == Image::Type::Sliced && (border.x + border.y + border.z + border.w) > 0;
        if (img->type == Image::Type::Filled) DrawFilled(e, *img, r);
        else if (sliced) DrawSliced(e, r, border, texW, texH);
        else e.Quad(r);  // Simple, and Tiled drawn stretched
    }
    // The last batch is still queued here and needs the vertex array and blending, so it goes out
    // before they are reset.
    FlushUi();
    glBindVertexArray(0);
    glDisable(GL_BLEND);
    (void)stats;
}

}  // namespace engine
