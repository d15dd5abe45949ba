// Glyph cache over stb_truetype. A font id maps to a face and a pixel
// size; the 95 printable ASCII glyphs of that size are rendered on first
// use into coverage bitmaps and kept for the life of the module. The
// cache is filled on the window thread, where all drawing happens.
#include "platform/gui/Font.h"

#include "platform/os/Resources.h"

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb/stb_truetype.h>

#include <array>
#include <cmath>
#include <memory>
#include <vector>

namespace gui_text
{
namespace
{

constexpr int kFirstGlyph = 32;
constexpr int kGlyphCount = 95; // ' ' .. '~'
constexpr int kFontIds = 8;

struct FontSpec
{
    bool bold;
    float pixels; // em height in pixels
};

// The sizes are chosen for the 14 to 16 pixel high menus and fields of the
// editor: the normal font fits 11-pixel text with room for descenders.
constexpr std::array<FontSpec, kFontIds> kSpecs = {{
    {true, 12.0f},  // kSystemFont
    {false, 18.0f}, // kNormalFontVeryBig
    {false, 14.0f}, // kNormalFontBig
    {false, 11.0f}, // kNormalFont
    {false, 10.0f}, // kNormalFontSmall
    {false, 9.0f},  // kNormalFontSmaller
    {false, 8.0f},  // kNormalFontVerySmall
    {false, 12.0f}, // kSymbolFont
}};

struct Glyph
{
    std::vector<uint8_t> coverage;
    int width = 0;
    int height = 0;
    int xOffset = 0; // from the pen to the bitmap's left
    int yOffset = 0; // from the baseline to the bitmap's top
    int advance = 0;
};

struct SizedFont
{
    bool ready = false;
    bool usable = false;
    int ascent = 0;
    int height = 0;
    std::array<Glyph, kGlyphCount> glyphs;
};

struct Face
{
    bool tried = false;
    bool usable = false;
    stbtt_fontinfo info{};
};

Face& face(bool bold)
{
    static Face faces[2];
    Face& f = faces[bold ? 1 : 0];
    if (!f.tried)
    {
        f.tried = true;
        ModuleResource data = findResource(bold ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf");
        if (data.data && data.size > 0)
        {
            int offset = stbtt_GetFontOffsetForIndex(data.data, 0);
            f.usable = offset >= 0 && stbtt_InitFont(&f.info, data.data, offset) != 0;
        }
    }
    return f;
}

const SizedFont& sized(CFont font)
{
    static SizedFont fonts[kFontIds];
    int id = (font >= 0 && font < kFontIds) ? int(font) : int(kNormalFont);
    SizedFont& s = fonts[id];
    if (s.ready) return s;
    s.ready = true;
    const FontSpec& spec = kSpecs[size_t(id)];
    Face& f = face(spec.bold);
    // The line height a font of this size needs, also without a face.
    s.height = int(std::ceil(spec.pixels * 1.2f));
    s.ascent = int(std::ceil(spec.pixels * 0.95f));
    if (!f.usable) return s;
    float scale = stbtt_ScaleForPixelHeight(&f.info, spec.pixels);
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&f.info, &ascent, &descent, &gap);
    s.ascent = int(std::lround(ascent * scale));
    s.height = s.ascent + int(std::lround(-descent * scale));
    for (int i = 0; i < kGlyphCount; ++i)
    {
        Glyph& g = s.glyphs[size_t(i)];
        int advance = 0, bearing = 0;
        stbtt_GetCodepointHMetrics(&f.info, kFirstGlyph + i, &advance, &bearing);
        g.advance = int(std::lround(advance * scale));
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        stbtt_GetCodepointBitmapBox(&f.info, kFirstGlyph + i, scale, scale, &x0, &y0, &x1, &y1);
        g.width = x1 - x0;
        g.height = y1 - y0;
        g.xOffset = x0;
        g.yOffset = y0;
        if (g.width > 0 && g.height > 0)
        {
            g.coverage.assign(size_t(g.width) * size_t(g.height), 0);
            stbtt_MakeCodepointBitmap(&f.info, g.coverage.data(), g.width, g.height, g.width, scale,
                                      scale, kFirstGlyph + i);
        }
        else
        {
            g.width = g.height = 0;
        }
    }
    s.usable = true;
    return s;
}

int glyphIndex(char c)
{
    auto u = static_cast<unsigned char>(c);
    if (u < kFirstGlyph || u >= kFirstGlyph + kGlyphCount) return '?' - kFirstGlyph;
    return u - kFirstGlyph;
}

uint32_t blend(uint32_t under, CColor over, int alpha)
{
    auto mix = [alpha](int a, int b)
    { return uint32_t((a * (255 - alpha) + b * alpha + 127) / 255); };
    CColor u = CColor::fromPixel(under);
    return (mix(u.red, over.red) << 16) | (mix(u.green, over.green) << 8) | mix(u.blue, over.blue);
}

} // namespace

CCoord lineHeight(CFont font)
{
    return sized(font).height;
}

CCoord textWidth(CFont font, const char* text)
{
    if (!text) return 0;
    const SizedFont& s = sized(font);
    CCoord width = 0;
    for (const char* c = text; *c; ++c)
        width += s.usable ? s.glyphs[size_t(glyphIndex(*c))].advance : s.height / 2;
    return width;
}

void drawText(CSurface& surface, const CRect& clip, CFont font, CCoord x, CCoord top,
              const char* text, CColor color)
{
    if (!text) return;
    const SizedFont& s = sized(font);
    if (!s.usable) return;
    CRect bounds = clip.intersection(surface.bounds());
    CCoord baseline = top + s.ascent;
    for (const char* c = text; *c; ++c)
    {
        const Glyph& g = s.glyphs[size_t(glyphIndex(*c))];
        for (int gy = 0; gy < g.height; ++gy)
        {
            CCoord py = baseline + g.yOffset + gy;
            if (py < bounds.top || py >= bounds.bottom) continue;
            uint32_t* row = surface.row(py);
            for (int gx = 0; gx < g.width; ++gx)
            {
                CCoord px = x + g.xOffset + gx;
                if (px < bounds.left || px >= bounds.right) continue;
                int alpha = g.coverage[size_t(gy) * size_t(g.width) + size_t(gx)];
                if (alpha) row[px] = blend(row[px], color, alpha);
            }
        }
        x += g.advance;
    }
}

} // namespace gui_text
