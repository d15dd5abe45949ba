// The skins as the build writes them into the plug-in folder, read back
// from disk: the index the plug-in reads, every bitmap of every listed skin
// with the sizes the pages need, the key colours only where the editor
// draws transparently, captions clear of the controls, and the built-in
// digit strip and spin arrows.
#include "editor/PageLayout.h"
#include "engine/VectorPad.h"
#include "platform/gui/CBitmap.h"
#include "plugin/InstallSettings.h"
#include "tools/skingen/Canvas.h"
#include "tools/skingen/Captions.h"
#include "tools/skingen/Image.h"
#include "tools/skingen/Theme.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace
{
using layout::ControlClass;
using layout::ControlRow;
using layout::Rect;
using layout::SkinBitmap;

const std::string kSkinsDir = std::string(QM_BUNDLE_DIR) + "/QMSkins";
const std::string kBuiltinDir = std::string(QM_BINARY_DIR) + "/resources/bitmaps";

struct IndexEntry
{
    std::string name;
    uint8_t colour[3];
};

// The skin index as the plug-in's own reader sees it.
std::vector<IndexEntry> readIndexAsPlugin()
{
    const std::filesystem::path config =
        std::filesystem::temp_directory_path() / "qm_skin_tests_config";
    setenv("XDG_CONFIG_HOME", config.c_str(), 1); // keep the user's settings untouched
    InstallSettings settings;
    settings.skinCount = 0;
    FILE* file = std::fopen((kSkinsDir + "/skindex.txt").c_str(), "r");
    std::vector<IndexEntry> entries;
    if (!file) return entries;
    settings.readSkinIndex(file);
    std::fclose(file);
    for (int i = 0; i < settings.skinCount; ++i)
        entries.push_back(
            {settings.skinNames[i],
             {settings.skinColours[i][0], settings.skinColours[i][1], settings.skinColours[i][2]}});
    return entries;
}

std::vector<std::string> listedSkins()
{
    std::vector<std::string> names;
    for (const IndexEntry& e : readIndexAsPlugin())
        names.push_back(e.name);
    return names;
}

TEST(SkinIndex, ListsDefaultFirstAndASecondSkinWithTheirMenuColours)
{
    const std::vector<IndexEntry> entries = readIndexAsPlugin();
    ASSERT_GE(entries.size(), 2u);
    EXPECT_EQ(entries[0].name, "Default");
    std::set<std::string> names;
    for (const IndexEntry& e : entries)
    {
        EXPECT_TRUE(names.insert(e.name).second) << "listed twice: " << e.name;
        EXPECT_TRUE(std::filesystem::is_directory(kSkinsDir + "/" + e.name)) << e.name;
        // Menus draw black text on this colour: it must be light enough to read.
        const double luma = 0.299 * e.colour[0] + 0.587 * e.colour[1] + 0.114 * e.colour[2];
        EXPECT_GT(luma, 128) << e.name;
    }
}

// A skin's bitmaps as loaded from its folder.
struct LoadedSkin
{
    std::string name;
    std::map<SkinBitmap, Image> images;
    layout::BitmapSizes sizes{};

    const Image& operator[](SkinBitmap b) const { return images.at(b); }
};

LoadedSkin loadSkin(const std::string& name)
{
    LoadedSkin skin{name, {}, {}};
    for (int i = 1; i < layout::kNumSkinBitmaps; ++i)
    {
        const auto b = static_cast<SkinBitmap>(i);
        const std::string path = kSkinsDir + "/" + name + "/" + layout::skinBitmapFile(b);
        std::optional<Image> img = readBmp(path);
        EXPECT_TRUE(img.has_value()) << path << " is missing or not a 24-bit bitmap";
        if (!img) continue;
        skin.sizes[i] = {img->width, img->height};
        skin.images.emplace(b, std::move(*img));
    }
    return skin;
}

class SkinFolder : public testing::TestWithParam<std::string>
{
protected:
    void SetUp() override
    {
        skin = loadSkin(GetParam());
        ASSERT_EQ(skin.images.size(), size_t(layout::kNumSkinBitmaps - 1))
            << "not every file of skin " << GetParam() << " loads";
    }
    LoadedSkin skin;
};

TEST_P(SkinFolder, EveryFileIsAWholeBitmapFile)
{
    for (int i = 1; i < layout::kNumSkinBitmaps; ++i)
    {
        const std::string path = kSkinsDir + "/" + GetParam() + "/" + layout::kSkinBitmapFiles[i];
        const auto& img = skin[static_cast<SkinBitmap>(i)];
        const uintmax_t rowBytes = (uintmax_t(img.width) * 3 + 3) / 4 * 4;
        EXPECT_EQ(std::filesystem::file_size(path), 54 + rowBytes * img.height) << path;
    }
}

// The window toolkit's own reader loads each file as written, pixel for pixel.
TEST_P(SkinFolder, TheToolkitLoadsEveryFileAsWritten)
{
    for (auto& [b, img] : skin.images)
    {
        const std::string path = kSkinsDir + "/" + GetParam() + "/" + layout::skinBitmapFile(b);
        CBitmap* bitmap = new CBitmap(path.c_str());
        EXPECT_TRUE(bitmap->isLoaded()) << path;
        EXPECT_EQ(bitmap->getWidth(), img.width) << path;
        EXPECT_EQ(bitmap->getHeight(), img.height) << path;
        EXPECT_EQ(bitmap->pixels().data(), img.pixels) << path;
        bitmap->forget();
    }
}

TEST_P(SkinFolder, SizesFitThePages)
{
    const auto& knob = skin[SkinBitmap::Knob];
    EXPECT_LE(knob.width, 36);
    EXPECT_LE(knob.height, 36);
    for (SkinBitmap face : {SkinBitmap::Knob50, SkinBitmap::Knob75})
    {
        EXPECT_EQ(skin[face].width, knob.width) << layout::skinBitmapFile(face);
        EXPECT_EQ(skin[face].height, knob.height) << layout::skinBitmapFile(face);
    }
    // Strips of two images stacked.
    for (SkinBitmap strip :
         {SkinBitmap::OnOff, SkinBitmap::OnOff2, SkinBitmap::Checkbox, SkinBitmap::ModPageTab,
          SkinBitmap::MainPageTab, SkinBitmap::SerParSwitch, SkinBitmap::SourceSwitch})
        EXPECT_EQ(skin[strip].height % 2, 0) << layout::skinBitmapFile(strip);
    for (SkinBitmap page : {SkinBitmap::Ui1, SkinBitmap::Ui2})
    {
        EXPECT_GE(skin[page].width, layout::kEditorWidth);
        EXPECT_GE(skin[page].height, layout::kEditorHeight);
    }
    // Pad faces cover their pads' rectangles.
    for (SkinBitmap face : {SkinBitmap::XYPad1, SkinBitmap::XYPad2, SkinBitmap::XYPad3})
    {
        EXPECT_GE(skin[face].width, 256);
        EXPECT_GE(skin[face].height, 256);
    }
    for (SkinBitmap b : {SkinBitmap::VectorFace, SkinBitmap::VectorMask})
    {
        EXPECT_EQ(skin[b].width, 462 - 359) << layout::skinBitmapFile(b);
        EXPECT_EQ(skin[b].height, 173 - 61) << layout::skinBitmapFile(b);
    }
    // A slider handle must have room to travel on its track.
    EXPECT_LT(skin[SkinBitmap::ScrollHandle].height, skin[SkinBitmap::Slider2].height - 28);
    EXPECT_LT(skin[SkinBitmap::ModHandle].width, skin[SkinBitmap::Slider1].width);
    EXPECT_LT(skin[SkinBitmap::ModHandle].width, skin[SkinBitmap::ModSlider].width);
}

// Pixels of colour c that can be reached from the border through pixels of c.
std::vector<bool> reachableFromBorder(const Image& img, uint32_t c)
{
    std::vector<bool> seen(img.pixels.size(), false);
    std::vector<std::pair<int, int>> todo;
    for (int x = 0; x < img.width; ++x)
        for (int y : {0, img.height - 1})
            todo.emplace_back(x, y);
    for (int y = 0; y < img.height; ++y)
        for (int x : {0, img.width - 1})
            todo.emplace_back(x, y);
    while (!todo.empty())
    {
        auto [x, y] = todo.back();
        todo.pop_back();
        if (x < 0 || y < 0 || x >= img.width || y >= img.height) continue;
        const size_t i = size_t(y) * img.width + x;
        if (seen[i] || img.pixels[i] != c) continue;
        seen[i] = true;
        todo.insert(todo.end(), {{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}});
    }
    return seen;
}

bool isKeyedWhite(SkinBitmap b)
{
    switch (b)
    {
    case SkinBitmap::Knob:
    case SkinBitmap::Knob50:
    case SkinBitmap::Knob75:
    case SkinBitmap::KnobTick:
    case SkinBitmap::VectorTick:
        return true;
    default:
        return false;
    }
}

// The editor draws knobs and ticks transparently on white: their corners
// are white and white appears only in the clear outside; every other
// bitmap is drawn opaque and holds no pure white at all.
TEST_P(SkinFolder, PureWhiteOnlyWhereTheEditorKeysIt)
{
    for (auto& [b, img] : skin.images)
    {
        const char* file = layout::skinBitmapFile(b);
        if (isKeyedWhite(b))
        {
            for (auto [x, y] : {std::pair{0, 0},
                                {img.width - 1, 0},
                                {0, img.height - 1},
                                {img.width - 1, img.height - 1}})
                EXPECT_EQ(img.at(x, y), kKeyWhite) << file << " corner " << x << "," << y;
            EXPECT_NE(img.at(img.width / 2, img.height / 2), kKeyWhite) << file << " centre";
        }
        const std::vector<bool> outside = reachableFromBorder(img, kKeyWhite);
        int stray = 0;
        for (size_t i = 0; i < img.pixels.size(); ++i)
            if (img.pixels[i] == kKeyWhite && !(isKeyedWhite(b) && outside[i])) ++stray;
        EXPECT_EQ(stray, 0) << file << ": pure white pixels that would show what lies behind";
    }
}

TEST_P(SkinFolder, PureGreenOnlyInTheMasksClearInside)
{
    for (auto& [b, img] : skin.images)
    {
        int green = 0;
        for (uint32_t p : img.pixels)
            green += p == kKeyGreen;
        if (b != SkinBitmap::VectorMask)
        {
            EXPECT_EQ(green, 0) << layout::skinBitmapFile(b);
            continue;
        }
        // The clear part: one region around the centre, framed by the bezel.
        EXPECT_EQ(img.at(img.width / 2, img.height / 2), kKeyGreen);
        const std::vector<bool> fromBorder = reachableFromBorder(img, kKeyGreen);
        for (size_t i = 0; i < img.pixels.size(); ++i)
            EXPECT_FALSE(fromBorder[i]) << "the mask's clear part reaches its edge";
        EXPECT_GT(green, img.width * img.height * 3 / 4) << "the mask hides most of the pad";
    }
}

double distance(uint32_t a, uint32_t b)
{
    const int dr = int(a >> 16 & 255) - int(b >> 16 & 255);
    const int dg = int(a >> 8 & 255) - int(b >> 8 & 255);
    const int db = int(a & 255) - int(b & 255);
    return std::sqrt(double(dr * dr + dg * dg + db * db));
}

// Where the later of two controls (drawn on top) covers the earlier one it
// must be a knob that is clear there: only the vector pad's rate knob does
// so, with the keyed corner of its rectangle.
bool coversOnlyWithItsKey(const LoadedSkin& skin, const ControlRow& later, const Rect& laterRect,
                          const Rect& earlierRect)
{
    if (later.cls != ControlClass::Knob) return false;
    const Image& face = skin[later.background];
    for (int y = std::max(laterRect.top, earlierRect.top);
         y < std::min(laterRect.bottom, earlierRect.bottom); ++y)
        for (int x = std::max(laterRect.left, earlierRect.left);
             x < std::min(laterRect.right, earlierRect.right); ++x)
            if (face.at(x - laterRect.left, y - laterRect.top) != kKeyWhite) return false;
    return true;
}

struct PageRows
{
    SkinBitmap background;
    std::span<const ControlRow> rows;
};

const PageRows kPageRows[] = {{SkinBitmap::Ui1, layout::kMainPageRows},
                              {SkinBitmap::Ui2, layout::kModPageRows}};

// Every knob sits on one flat colour of its page background (where no
// other control lies under it), and the knob's edge pixels are blended with
// that colour, not with the white key.
TEST_P(SkinFolder, KnobEdgesBlendWithTheFlatPanelBehindThem)
{
    for (const PageRows& page : kPageRows)
    {
        const Image& ui = skin[page.background];
        for (const ControlRow& row : page.rows)
        {
            if (row.cls != ControlClass::Knob) continue;
            const Rect r = layout::controlRect(row, skin.sizes);
            auto underOtherControl = [&](int x, int y)
            {
                for (const ControlRow& other : page.rows)
                {
                    const Rect o = layout::drawnRect(other, skin.sizes);
                    if (&other != &row && x >= o.left && x < o.right && y >= o.top && y < o.bottom)
                        return true;
                }
                return false;
            };
            const Image& face = skin[row.background];
            std::set<uint32_t> behind;
            for (int y = 0; y < r.height(); ++y)
                for (int x = 0; x < r.width(); ++x)
                    if (face.at(x, y) == kKeyWhite && !underOtherControl(r.left + x, r.top + y))
                        behind.insert(ui.at(r.left + x, r.top + y));
            ASSERT_EQ(behind.size(), 1u)
                << "knob with tag " << row.tag << " on " << layout::skinBitmapFile(page.background)
                << " does not sit on one flat colour";
            const uint32_t panel = *behind.begin();
            auto key = [&](int x, int y) { return face.at(x, y) == kKeyWhite; };
            for (int y = 1; y + 1 < r.height(); ++y)
                for (int x = 1; x + 1 < r.width(); ++x)
                {
                    const bool edge = !key(x, y) && (key(x - 1, y) || key(x + 1, y) ||
                                                     key(x, y - 1) || key(x, y + 1));
                    if (edge)
                    {
                        EXPECT_LT(distance(face.at(x, y), panel),
                                  distance(face.at(x, y), kKeyWhite))
                            << layout::skinBitmapFile(row.background) << " edge pixel " << x << ","
                            << y;
                    }
                }
        }
    }
}

uint32_t packed(Rgb c)
{
    return uint32_t(std::lround(c.r * 255)) << 16 | uint32_t(std::lround(c.g * 255)) << 8 |
           uint32_t(std::lround(c.b * 255));
}

// The vector pad's face marks corners 1 to 3 where the engine puts them: a
// ring in the skin's accent colour round each corner point.
TEST_P(SkinFolder, VectorPadFaceMarksTheEnginesCornerPoints)
{
    const Theme* theme = nullptr;
    for (const Theme* t : kThemes)
        if (GetParam() == t->folder) theme = t;
    if (!theme) GTEST_SKIP() << "a skin not made by the generator";
    const Image& face = skin[SkinBitmap::VectorFace];
    const uint32_t accent = packed(theme->accent);
    constexpr double kRingRadius = 6.5;
    for (const VectorPoint& corner : kVectorPadCorners)
    {
        const double cx = face.width * double(corner.x), cy = face.height * double(corner.y);
        for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}})
        {
            const int x = int(std::floor(cx + dx * kRingRadius));
            const int y = int(std::floor(cy + dy * kRingRadius));
            EXPECT_LT(distance(face.at(x, y), accent), 90)
                << "no ring at " << x << "," << y << " round corner " << corner.x << ","
                << corner.y;
        }
    }
}

struct Placed
{
    std::string what;
    Rect box;
};

// Captions and titles as the artwork places them, for this skin's sizes.
std::vector<Placed> placedTexts(std::span<const ControlRow> rows,
                                std::span<const layout::Section> sections,
                                const layout::BitmapSizes& sizes)
{
    Canvas canvas(1, 1);
    std::vector<Placed> texts;
    setCaptionFont(canvas.cr());
    for (const ControlRow& row : rows)
    {
        const PlacedText t = placeCaption(canvas.cr(), row, layout::drawnRect(row, sizes));
        if (!t.text.empty()) texts.push_back({"caption \"" + t.text + "\"", t.ink});
    }
    setTitleFont(canvas.cr());
    for (const layout::Section& s : sections)
    {
        const PlacedText t = placeTitle(canvas.cr(), s);
        texts.push_back({"title \"" + t.text + "\"", t.ink});
    }
    return texts;
}

struct PageCase
{
    const char* name;
    std::span<const ControlRow> rows;
    std::span<const layout::Section> sections;
};

const PageCase kPages[] = {
    {"main", layout::kMainPageRows, layout::kMainPageSections},
    {"modulation", layout::kModPageRows, layout::kModPageSections},
};

std::string describe(const ControlRow& row)
{
    return "control with tag " + std::to_string(row.tag) + " at " + std::to_string(row.left) + "," +
           std::to_string(row.top);
}

// With the skin's bitmap sizes no two controls overlap, and no caption or
// title crosses a control, another text or the editor's edge.
TEST_P(SkinFolder, ControlsAndCaptionsKeepClearOfEachOther)
{
    for (const PageCase& page : kPages)
    {
        std::vector<Rect> controls;
        for (const ControlRow& row : page.rows)
            controls.push_back(layout::drawnRect(row, skin.sizes));
        for (size_t i = 0; i < controls.size(); ++i)
            for (size_t j = i + 1; j < controls.size(); ++j)
                if (controls[i].intersects(controls[j]))
                {
                    EXPECT_TRUE(coversOnlyWithItsKey(skin, page.rows[j], controls[j], controls[i]))
                        << page.name << ": " << describe(page.rows[i]) << " overlaps "
                        << describe(page.rows[j]);
                }
        const std::vector<Placed> texts = placedTexts(page.rows, page.sections, skin.sizes);
        const Rect editor{0, 0, layout::kEditorWidth, layout::kEditorHeight};
        for (size_t i = 0; i < texts.size(); ++i)
        {
            EXPECT_TRUE(editor.contains(texts[i].box)) << page.name << ": " << texts[i].what;
            for (size_t k = 0; k < controls.size(); ++k)
                EXPECT_FALSE(texts[i].box.intersects(controls[k]))
                    << page.name << ": " << texts[i].what << " crosses " << describe(page.rows[k]);
            for (size_t j = i + 1; j < texts.size(); ++j)
                EXPECT_FALSE(texts[i].box.intersects(texts[j].box))
                    << page.name << ": " << texts[i].what << " crosses " << texts[j].what;
        }
    }
}

// Each control lies on one card, so the panel behind it is flat; the page
// tabs lie on the header above the cards.
TEST_P(SkinFolder, EveryControlSitsOnACard)
{
    for (const PageCase& page : kPages)
        for (const ControlRow& row : page.rows)
        {
            const Rect r = layout::drawnRect(row, skin.sizes);
            if (row.cls == ControlClass::KickButton)
            {
                EXPECT_LE(r.bottom, 24) << page.name << ": " << describe(row);
                continue;
            }
            bool onCard = false;
            for (const layout::Section& s : page.sections)
                onCard |= s.box.contains(r) || (!s.extra.empty() && s.extra.contains(r));
            EXPECT_TRUE(onCard) << page.name << ": " << describe(row);
        }
}

INSTANTIATE_TEST_SUITE_P(Written, SkinFolder, testing::ValuesIn(listedSkins()),
                         [](const auto& info) { return info.param; });

// ---- built-in bitmaps ------------------------------------------------------

Image loadBuiltin(int id)
{
    const std::string path = kBuiltinDir + "/Bitmap" + std::to_string(id) + ".bmp";
    std::optional<Image> img = readBmp(path);
    EXPECT_TRUE(img.has_value()) << path;
    return img ? *img : Image();
}

struct BuiltinSize
{
    int id, width, height;
};

class BuiltinBitmap : public testing::TestWithParam<BuiltinSize>
{
};

TEST_P(BuiltinBitmap, HasItsSizeAndLoadsInTheToolkitFromFileAndResource)
{
    const Image img = loadBuiltin(GetParam().id);
    EXPECT_EQ(img.width, GetParam().width);
    EXPECT_EQ(img.height, GetParam().height);
    const std::string path = kBuiltinDir + "/Bitmap" + std::to_string(GetParam().id) + ".bmp";
    CBitmap* bitmap = new CBitmap(path.c_str());
    EXPECT_TRUE(bitmap->isLoaded());
    EXPECT_EQ(bitmap->pixels().data(), img.pixels);
    bitmap->forget();
    // Compiled in, as the plug-in embeds them, and found by resource id.
    CBitmap* builtin = new CBitmap(int32_t(GetParam().id));
    EXPECT_TRUE(builtin->isLoaded());
    EXPECT_EQ(builtin->pixels().data(), img.pixels);
    builtin->forget();
}

INSTANTIATE_TEST_SUITE_P(Resources, BuiltinBitmap,
                         testing::Values(BuiltinSize{121, 7, 228}, BuiltinSize{122, 12, 24},
                                         BuiltinSize{123, 12, 24}, BuiltinSize{128, 32, 32}),
                         [](const auto& info) { return "Bitmap" + std::to_string(info.param.id); });

enum class Seg
{
    Black,
    Lit,
    Unlit,
    Other
};

Seg classify(uint32_t p)
{
    const int r = p >> 16 & 255, g = p >> 8 & 255, b = p & 255;
    if (p == 0) return Seg::Black;
    if (r > 200 && g < 90 && b < 90) return Seg::Lit;
    if (r >= 30 && r < 110 && g < 40 && b < 40) return Seg::Unlit;
    return Seg::Other;
}

// Segment probes in a 7 by 19 glyph: a, b, c, d, e, f, g.
constexpr std::pair<int, int> kSegmentProbe[7] = {{3, 2},  {5, 5}, {5, 12}, {3, 16},
                                                  {1, 12}, {1, 5}, {3, 9}};

struct GlyphCase
{
    int glyph;
    const char* lit; // segments that are lit, as letters a to g
};

class DigitStrip : public testing::TestWithParam<GlyphCase>
{
};

// Red segments on black; a digit's other segments are dark red.
TEST_P(DigitStrip, LightsTheSegmentsOfItsGlyph)
{
    const Image strip = loadBuiltin(121);
    ASSERT_EQ(strip.height, 228);
    const GlyphCase& c = GetParam();
    const int y0 = c.glyph * 19;
    for (int s = 0; s < 7; ++s)
    {
        const bool lit = std::string(c.lit).find(char('a' + s)) != std::string::npos;
        const Seg seen = classify(strip.at(kSegmentProbe[s].first, y0 + kSegmentProbe[s].second));
        const Seg dark = c.glyph < 10 ? Seg::Unlit : Seg::Black;
        EXPECT_EQ(seen, lit ? Seg::Lit : dark) << "segment " << char('a' + s);
    }
    for (int y = 0; y < 19; ++y)
        for (int x = 0; x < 7; ++x)
            EXPECT_NE(classify(strip.at(x, y0 + y)), Seg::Other) << x << "," << y;
    EXPECT_EQ(classify(strip.at(0, y0)), Seg::Black) << "glyphs keep a black margin";
}

INSTANTIATE_TEST_SUITE_P(Glyphs, DigitStrip,
                         testing::Values(GlyphCase{0, "abcdef"}, GlyphCase{1, "bc"},
                                         GlyphCase{2, "abdeg"}, GlyphCase{3, "abcdg"},
                                         GlyphCase{4, "bcfg"}, GlyphCase{5, "acdfg"},
                                         GlyphCase{6, "acdefg"}, GlyphCase{7, "abc"},
                                         GlyphCase{8, "abcdefg"}, GlyphCase{9, "abcdfg"},
                                         GlyphCase{10, "g"}, GlyphCase{11, "g"}),
                         [](const auto& info)
                         {
                             return info.param.glyph == 10 ? std::string("Plus")
                                    : info.param.glyph == 11
                                        ? std::string("Minus")
                                        : "Digit" + std::to_string(info.param.glyph);
                         });

TEST(DigitStrip, PlusHasAVerticalStrokeThatMinusLacks)
{
    const Image strip = loadBuiltin(121);
    ASSERT_EQ(strip.height, 228);
    EXPECT_EQ(classify(strip.at(3, 10 * 19 + 7)), Seg::Lit);
    EXPECT_EQ(classify(strip.at(3, 11 * 19 + 7)), Seg::Black);
}

// The width of the bright triangle in each row of one arrow state.
std::vector<int> triangleWidths(const Image& img, int state)
{
    std::vector<int> widths;
    for (int y = state * 12; y < state * 12 + 12; ++y)
    {
        int n = 0;
        for (int x = 0; x < img.width; ++x)
        {
            const uint32_t p = img.at(x, y);
            n += ((p >> 16 & 255) + (p >> 8 & 255) + (p & 255)) > 3 * 150;
        }
        if (n) widths.push_back(n);
    }
    return widths;
}

// Released above, pressed below; the up arrow widens downwards, the down
// arrow upwards.
TEST(SpinArrows, PointTheirWayInBothStatesAndShowThePress)
{
    for (int id : {122, 123})
    {
        const Image img = loadBuiltin(id);
        ASSERT_EQ(img.height, 24);
        int differing = 0;
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 12; ++x)
                differing += img.at(x, y) != img.at(x, y + 12);
        EXPECT_GT(differing, 20) << "Bitmap" << id << ": pressed looks like released";
        for (int state = 0; state < 2; ++state)
        {
            const std::vector<int> w = triangleWidths(img, state);
            ASSERT_GE(w.size(), 3u) << "Bitmap" << id << " state " << state;
            if (id == 122)
                EXPECT_LT(w.front(), w.back()) << "up arrow, state " << state;
            else
                EXPECT_GT(w.front(), w.back()) << "down arrow, state " << state;
        }
    }
}
} // namespace
