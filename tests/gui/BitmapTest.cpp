// Bitmap loading from real files on disk: every bit depth and layout the
// reader knows, each damaged form it must refuse (then the placeholder,
// resource 128, is shown with its 32 by 32 size), resources by id, and the
// plain and colour-keyed draws.
#include "gui/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace
{

struct ValidCase
{
    std::string name;
    BmpSpec spec;
    // Pixels the decoded image must hold: x, y, expected 0x00RRGGBB.
    std::vector<std::tuple<int32_t, int32_t, uint32_t>> probes;
};

BmpSpec paletted(int32_t bits, int32_t width, int32_t height, std::vector<uint32_t> palette)
{
    BmpSpec s;
    s.bits = bits;
    s.width = width;
    s.height = height;
    s.palette = std::move(palette);
    int32_t entries = 1 << bits;
    s.pixel = [entries](int32_t x, int32_t y) { return uint32_t((x + 3 * y) % entries); };
    return s;
}

std::vector<ValidCase> validCases()
{
    std::vector<ValidCase> cases;
    {
        BmpSpec s = paletted(1, 11, 3, {0x000000, 0xFFEE00});
        cases.push_back(
            {"OneBitOddWidth", s, {{0, 0, 0x000000}, {1, 0, 0xFFEE00}, {9, 2, 0xFFEE00}}});
    }
    {
        std::vector<uint32_t> pal;
        for (uint32_t i = 0; i < 16; ++i)
            pal.push_back(i * 0x101010);
        BmpSpec s = paletted(4, 5, 4, pal);
        cases.push_back({"FourBit", s, {{0, 0, 0x000000}, {4, 0, 0x404040}, {1, 3, 0xA0A0A0}}});
    }
    {
        std::vector<uint32_t> pal;
        for (uint32_t i = 0; i < 256; ++i)
            pal.push_back(i << 8);
        BmpSpec s = paletted(8, 7, 2, pal);
        cases.push_back({"EightBit", s, {{6, 0, 0x000600}, {2, 1, 0x000500}}});
    }
    {
        BmpSpec s = paletted(8, 3, 2, {0x112233, 0x445566, 0x778899});
        s.coloursUsed = 3;
        s.pixel = [](int32_t x, int32_t) { return uint32_t(x); };
        cases.push_back({"EightBitShortPalette", s, {{0, 0, 0x112233}, {2, 1, 0x778899}}});
    }
    {
        BmpSpec s;
        s.bits = 16;
        s.pixel = [](int32_t x, int32_t) { return x == 0 ? 0xFF0000u : 0x00FF00u; };
        cases.push_back({"SixteenBit555", s, {{0, 0, 0xFF0000}, {3, 2, 0x00FF00}}});
    }
    {
        BmpSpec s;
        s.bits = 16;
        s.bitFields = true;
        s.pixel = [](int32_t x, int32_t) { return x == 0 ? 0x0000FFu : 0xFFFFFFu; };
        cases.push_back({"SixteenBit565BitFields", s, {{0, 0, 0x0000FF}, {1, 1, 0xFFFFFF}}});
    }
    {
        BmpSpec s;
        s.width = 5; // rows padded to four bytes
        cases.push_back({"TwentyFourBitPadded", s, {{0, 0, 0x000020}, {4, 2, 0xA07820}}});
    }
    {
        BmpSpec s;
        s.topDown = true;
        cases.push_back({"TwentyFourBitTopDown", s, {{0, 0, 0x000020}, {3, 2, 0x787820}}});
    }
    {
        BmpSpec s;
        s.coreHeader = true;
        cases.push_back({"TwentyFourBitCoreHeader", s, {{1, 1, 0x283C20}}});
    }
    {
        BmpSpec s;
        s.bits = 32;
        cases.push_back({"ThirtyTwoBit", s, {{2, 1, 0x503C20}}});
    }
    {
        BmpSpec s;
        s.bits = 32;
        s.bitFields = true;
        cases.push_back({"ThirtyTwoBitBitFields", s, {{3, 0, 0x780020}}});
    }
    return cases;
}

class ValidBitmap : public ::testing::TestWithParam<ValidCase>
{
};

TEST_P(ValidBitmap, LoadsWithItsSizeAndPixels)
{
    const ValidCase& c = GetParam();
    TempDir dir;
    std::string path = dir.file(c.name + ".bmp");
    writeBytes(path, buildBmp(c.spec));
    CBitmap* bitmap = new CBitmap(path.c_str());
    EXPECT_TRUE(bitmap->isLoaded());
    EXPECT_EQ(bitmap->getWidth(), c.spec.width);
    EXPECT_EQ(bitmap->getHeight(), c.spec.height);
    for (auto [x, y, expected] : c.probes)
        EXPECT_EQ(colourName(bitmap->pixels().pixel(x, y)), colourName(expected))
            << "at " << x << "," << y;
    bitmap->forget();
}

INSTANTIATE_TEST_SUITE_P(Formats, ValidBitmap, ::testing::ValuesIn(validCases()),
                         [](const auto& info) { return info.param.name; });

struct DamagedCase
{
    std::string name;
    std::function<void(std::vector<uint8_t>&)> damage;
};

std::vector<DamagedCase> damagedCases()
{
    return {
        {"BadMagic", [](auto& d) { d[0] = 'X'; }},
        {"EmptyFile", [](auto& d) { d.clear(); }},
        {"OnlyFileHeader", [](auto& d) { d.resize(14); }},
        {"TruncatedInfoHeader", [](auto& d) { d.resize(30); }},
        {"TruncatedPixels", [](auto& d) { d.resize(d.size() - 1); }},
        {"PixelOffsetPastEnd",
         [](auto& d) { putU32(d, kBmpPixelOffsetField, uint32_t(d.size()) + 10); }},
        {"PixelOffsetHuge", [](auto& d) { putU32(d, kBmpPixelOffsetField, 0xFFFFFFF0u); }},
        {"HeaderSizeHuge", [](auto& d) { putU32(d, 14, 0x7FFFFFFFu); }},
        {"HeaderSizeTooSmall", [](auto& d) { putU32(d, 14, 20); }},
        {"WidthZero", [](auto& d) { putU32(d, kBmpWidthField, 0); }},
        {"WidthNegative", [](auto& d) { putU32(d, kBmpWidthField, uint32_t(-5)); }},
        {"WidthTooLarge", [](auto& d) { putU32(d, kBmpWidthField, 4097); }},
        {"HeightZero", [](auto& d) { putU32(d, kBmpHeightField, 0); }},
        {"HeightTooLarge", [](auto& d) { putU32(d, kBmpHeightField, 5000); }},
        {"HeightMostNegative", [](auto& d) { putU32(d, kBmpHeightField, 0x80000000u); }},
        {"WidthAtLimitButNoPixels", [](auto& d) { putU32(d, kBmpWidthField, 4096); }},
        {"PlanesTwo", [](auto& d) { putU16(d, kBmpPlanesField, 2); }},
        {"SevenBitsPerPixel", [](auto& d) { putU16(d, kBmpBitsField, 7); }},
        {"ZeroBitsPerPixel", [](auto& d) { putU16(d, kBmpBitsField, 0); }},
        {"RunLengthCompression", [](auto& d) { putU32(d, kBmpCompressionField, 1); }},
        {"UnknownCompression", [](auto& d) { putU32(d, kBmpCompressionField, 99); }},
        {"BitFieldsOnTwentyFourBits", [](auto& d) { putU32(d, kBmpCompressionField, 3); }},
    };
}

class DamagedBitmap : public ::testing::TestWithParam<DamagedCase>
{
};

TEST_P(DamagedBitmap, GivesThePlaceholder)
{
    std::vector<uint8_t> data = buildBmp(BmpSpec{});
    GetParam().damage(data);
    TempDir dir;
    std::string path = dir.file("damaged.bmp");
    writeBytes(path, data);
    CBitmap* bitmap = new CBitmap(path.c_str());
    EXPECT_FALSE(bitmap->isLoaded());
    EXPECT_EQ(bitmap->getWidth(), 32);
    EXPECT_EQ(bitmap->getHeight(), 32);
    bitmap->forget();
    // The same bytes from memory, with no slack after them for a stray read.
    std::vector<uint8_t> exact(data);
    exact.shrink_to_fit();
    CSurface out;
    EXPECT_FALSE(decodeBmp(exact.data(), exact.size(), out));
}

INSTANTIATE_TEST_SUITE_P(Corpus, DamagedBitmap, ::testing::ValuesIn(damagedCases()),
                         [](const auto& info) { return info.param.name; });

// Random damage to valid files of every depth: each either decodes to a
// sane size or is refused, and (under the address sanitizer) never reads
// outside its bytes.
TEST(BitmapFile, RandomlyDamagedFilesDecodeOrAreRefusedSafely)
{
    std::vector<std::vector<uint8_t>> seeds;
    for (const ValidCase& c : validCases())
        seeds.push_back(buildBmp(c.spec));
    uint32_t state = 12345; // fixed: the same corpus every run
    auto next = [&state]
    {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    int refused = 0;
    for (int round = 0; round < 4000; ++round)
    {
        std::vector<uint8_t> data = seeds[next() % seeds.size()];
        int edits = 1 + int(next() % 4);
        for (int e = 0; e < edits; ++e)
        {
            size_t at = next() % std::min<size_t>(data.size(), 70); // mostly the headers
            data[at] = uint8_t(next());
        }
        if (next() % 4 == 0) data.resize(next() % data.size());
        data.shrink_to_fit();
        CSurface out;
        if (decodeBmp(data.data(), data.size(), out))
        {
            EXPECT_GT(out.width(), 0);
            EXPECT_LE(out.width(), 4096);
            EXPECT_GT(out.height(), 0);
            EXPECT_LE(out.height(), 4096);
        }
        else
        {
            ++refused;
        }
    }
    EXPECT_GT(refused, 1000); // the damage mostly hit fields that matter
}

TEST(BitmapFile, PalettedWithPaletteCutOffIsRefused)
{
    BmpSpec s = paletted(8, 4, 2, {0x101010});
    std::vector<uint8_t> data = buildBmp(s);
    data.resize(14 + 40 + 100); // inside the 1024-byte palette
    CSurface out;
    EXPECT_FALSE(decodeBmp(data.data(), data.size(), out));
}

TEST(BitmapFile, MissingFileOrOverlongPathGivesThePlaceholder)
{
    TempDir dir;
    std::string valid = dir.file("ok.bmp");
    writeBytes(valid, buildBmp(BmpSpec{}));
    // A real file behind a path of 260 characters: refused for its length.
    std::string longPath = dir.path + "/" + std::string(300, 'a');
    longPath.resize(260);
    std::string sub = longPath.substr(0, longPath.rfind('/'));
    std::vector<std::string> paths = {dir.file("missing.bmp"), "", longPath};
    for (const std::string& p : paths)
    {
        CBitmap* b = new CBitmap(p.c_str());
        EXPECT_FALSE(b->isLoaded()) << p;
        EXPECT_EQ(b->getWidth(), 32) << p;
        b->forget();
    }
    CBitmap* none = new CBitmap(static_cast<const char*>(nullptr));
    EXPECT_EQ(none->getHeight(), 32);
    none->forget();
    CBitmap* ok = new CBitmap(valid.c_str());
    EXPECT_TRUE(ok->isLoaded());
    ok->forget();
}

TEST(BitmapResource, IdsAreLookedUpByName)
{
    struct
    {
        int32_t id;
        int32_t width, height;
        bool loaded;
    } cases[] = {{121, 7, 228, true},
                 {122, 12, 24, true},
                 {123, 12, 24, true},
                 {128, 32, 32, true},
                 {999, 32, 32, false}};
    for (auto c : cases)
    {
        CBitmap* b = new CBitmap(c.id);
        EXPECT_EQ(b->getWidth(), c.width) << c.id;
        EXPECT_EQ(b->getHeight(), c.height) << c.id;
        EXPECT_EQ(b->isLoaded(), c.loaded) << c.id;
        b->forget();
    }
    // The strip is a 16-colour file: glyph 3 (rows 57..75) holds palette entry 4.
    CBitmap strip(121);
    EXPECT_EQ(colourName(strip.pixels().pixel(3, 60)), colourName(0x40BF20));
}

TEST(BitmapReferences, ForgetDeletesAtTheLastReference)
{
    struct Probe : CBitmap
    {
        bool* gone;
        explicit Probe(bool* g) : CBitmap(CSurface(2, 2)), gone(g) {}
        ~Probe() override { *gone = true; }
    };
    bool gone = false;
    auto* b = new Probe(&gone);
    b->remember();
    EXPECT_EQ(b->getNbReference(), 2);
    b->forget();
    EXPECT_FALSE(gone);
    b->forget();
    EXPECT_TRUE(gone);
}

// A 4 by 1 image: white, green, red, blue.
CBitmap* keyTestBitmap()
{
    CSurface s(4, 1);
    s.setPixel(0, 0, 0xFFFFFF);
    s.setPixel(1, 0, 0x00FF00);
    s.setPixel(2, 0, 0xFF0000);
    s.setPixel(3, 0, 0x0000FF);
    return new CBitmap(std::move(s));
}

TEST(BitmapDraw, ColourKeysSkipOnlyTheirColour)
{
    struct
    {
        const char* name;
        bool transparent;
        CColor key;
        uint32_t expected[4];
    } cases[] = {
        {"plain copy", false, kWhiteCColor, {0xFFFFFF, 0x00FF00, 0xFF0000, 0x0000FF}},
        {"white key", true, kWhiteCColor, {0x777777, 0x00FF00, 0xFF0000, 0x0000FF}},
        {"green key", true, kGreenCColor, {0xFFFFFF, 0x777777, 0xFF0000, 0x0000FF}},
    };
    for (const auto& c : cases)
    {
        CSurface target(6, 3, 0x777777);
        CDrawContext context(&target);
        CBitmap* b = keyTestBitmap();
        b->setTransparentColor(c.key);
        if (c.transparent)
            b->drawTransparent(&context, CRect(1, 1, 5, 2));
        else
            b->draw(&context, CRect(1, 1, 5, 2));
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(colourName(target.pixel(1 + x, 1)), colourName(c.expected[x]))
                << c.name << " x=" << x;
        EXPECT_EQ(target.pixel(0, 1), 0x777777u) << c.name;
        EXPECT_EQ(target.pixel(5, 1), 0x777777u) << c.name;
        b->forget();
    }
}

TEST(BitmapDraw, StripOffsetSelectsTheImageAndStaysInsideTheBitmap)
{
    // Three 2 by 2 images stacked: red, green, blue.
    CSurface s(2, 6);
    s.fill(CRect(0, 0, 2, 2), 0xFF0000);
    s.fill(CRect(0, 2, 2, 4), 0x00FF00);
    s.fill(CRect(0, 4, 2, 6), 0x0000FF);
    CBitmap strip(std::move(s));
    CSurface target(4, 4, 0x123456);
    CDrawContext context(&target);
    strip.draw(&context, CRect(1, 1, 3, 3), CPoint(0, 4));
    EXPECT_EQ(target.pixel(1, 1), 0x0000FFu);
    EXPECT_EQ(target.pixel(2, 2), 0x0000FFu);
    // Past the strip's end nothing is copied.
    strip.draw(&context, CRect(0, 0, 2, 2), CPoint(0, 5));
    EXPECT_EQ(target.pixel(0, 0), 0x0000FFu);
    EXPECT_EQ(target.pixel(0, 1), 0x123456u);
    // And the clip holds.
    context.setClipRect(CRect(3, 3, 4, 4));
    strip.drawTransparent(&context, CRect(2, 2, 4, 4), CPoint(0, 2));
    EXPECT_EQ(target.pixel(2, 2), 0x0000FFu);
    EXPECT_EQ(target.pixel(3, 3), 0x00FF00u);
}

} // namespace

namespace
{

// Every bitmap the skin generator writes is read by the toolkit's reader:
// each file of each skin in the index, and the four built-in bitmaps at
// the sizes the editor relies on.
TEST(GeneratedBitmaps, EverySkinFileAndBuiltInBitmapLoads)
{
    const char* names[] = {"ui1",         "ui2",          "knob",         "knob50",    "knob75",
                           "knobtick",    "scrollhandle", "slider1",      "slider2",   "modslider",
                           "modhandle",   "onoff",        "onoff2",       "checkbox",  "modpagetab",
                           "mainpagetab", "serparswitch", "sourceswitch", "XYPad1",    "XYPad2",
                           "XYPad3",      "qxytick",      "qXYPad2",      "qXYPadMask"};
    std::ifstream index(std::string(QM_SKINS_DIR) + "/skindex.txt");
    ASSERT_TRUE(index.good());
    int skins = 0;
    int r, g, b;
    std::string folder;
    while (index >> r >> g >> b >> folder)
    {
        ++skins;
        for (const char* name : names)
        {
            std::string path = std::string(QM_SKINS_DIR) + "/" + folder + "/" + name + ".bmp";
            CBitmap* bitmap = new CBitmap(path.c_str());
            EXPECT_TRUE(bitmap->isLoaded()) << path;
            EXPECT_GT(bitmap->getWidth(), 0) << path;
            bitmap->forget();
        }
    }
    EXPECT_GE(skins, 1);
    struct
    {
        const char* name;
        int32_t width, height;
    } builtIn[] = {
        {"Bitmap121", 7, 228}, {"Bitmap122", 12, 24}, {"Bitmap123", 12, 24}, {"Bitmap128", 32, 32}};
    for (auto c : builtIn)
    {
        std::string path = std::string(QM_BITMAP_DIR) + "/" + c.name + ".bmp";
        CBitmap bitmap(path.c_str());
        EXPECT_TRUE(bitmap.isLoaded()) << path;
        EXPECT_EQ(bitmap.getWidth(), c.width) << path;
        EXPECT_EQ(bitmap.getHeight(), c.height) << path;
    }
}

} // namespace
