// The contact sheet: previews composed the way the editor draws its controls
// (keyed bitmaps transparent on white, strips cut by image, handles along
// their ranges), so the sheet shows the pages as a user sees them.
#include "tools/skingen/ContactSheet.h"

#include "editor/PageLayout.h"
#include "tools/skingen/Canvas.h"
#include "tools/skingen/Image.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <span>
#include <sstream>
#include <vector>

namespace
{
using layout::ControlClass;
using layout::ControlRow;
using layout::SkinBitmap;

struct SkinEntry
{
    std::string folder;
    Rgb colour;
};

std::vector<SkinEntry> readIndex(const std::string& path)
{
    std::vector<SkinEntry> skins;
    std::ifstream file(path);
    int r, g, b;
    std::string name;
    while (file >> r >> g >> b >> name)
        skins.push_back({name, {(r & 255) / 255.0, (g & 255) / 255.0, (b & 255) / 255.0}});
    return skins;
}

// A cairo surface of an image; keyed pixels become clear.
struct Surface
{
    cairo_surface_t* s = nullptr;
    Surface(const Image& img, std::optional<uint32_t> key)
        : s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, img.width, img.height))
    {
        cairo_surface_flush(s);
        unsigned char* data = cairo_image_surface_get_data(s);
        const int stride = cairo_image_surface_get_stride(s);
        for (int y = 0; y < img.height; ++y)
        {
            auto* row = reinterpret_cast<uint32_t*>(data + size_t(y) * stride);
            for (int x = 0; x < img.width; ++x)
            {
                const uint32_t p = img.at(x, y);
                row[x] = key && p == *key ? 0 : 0xFF000000u | p;
            }
        }
        cairo_surface_mark_dirty(s);
    }
    ~Surface() { cairo_surface_destroy(s); }
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;
};

// Draws the part (sx, sy, w, h) of an image at (x, y).
void blit(cairo_t* cr, const Image& img, double x, double y, int sx, int sy, int w, int h,
          std::optional<uint32_t> key = std::nullopt, double scale = 1.0)
{
    Surface surface(img, key);
    cairo_save(cr);
    cairo_rectangle(cr, x, y, w * scale, h * scale);
    cairo_clip(cr);
    cairo_translate(cr, x, y);
    cairo_scale(cr, scale, scale);
    cairo_set_source_surface(cr, surface.s, -sx, -sy);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_paint(cr);
    cairo_restore(cr);
}

struct Skin
{
    SkinEntry entry;
    std::map<std::string, Image> files;
    const Image& get(SkinBitmap b) const { return files.at(layout::skinBitmapFile(b)); }
};

struct Builtins
{
    Image digits, up, down, placeholder;
};

layout::BitmapSizes sizesOf(const Skin& skin)
{
    layout::BitmapSizes sizes{};
    for (int i = 1; i < layout::kNumSkinBitmaps; ++i)
    {
        const Image& img = skin.files.at(layout::kSkinBitmapFiles[i]);
        sizes[i] = {img.width, img.height};
    }
    return sizes;
}

void menuText(cairo_t* cr, const layout::Rect& r, const std::string& text, int align)
{
    setFont(cr, 8, Weight::Regular);
    cairo_set_source_rgb(cr, 0, 0, 0);
    const cairo_text_extents_t e = textInk(cr, text);
    const double x = align == 1 ? r.left + (r.width() - e.width) / 2 : r.left + 3;
    cairo_move_to(cr, std::round(x - e.x_bearing), std::round(r.top + r.height() / 2.0 + 3));
    cairo_show_text(cr, text.c_str());
}

std::string menuSample(const ControlRow& row, const std::string& skinName)
{
    switch (row.menu)
    {
    case layout::MenuSource::Fixed:
        return row.entries[0];
    case layout::MenuSource::WaveNames:
        return "Saw";
    case layout::MenuSource::ProgramNames:
        return "Glass Choir";
    case layout::MenuSource::SkinNames:
        return skinName;
    case layout::MenuSource::ModSources:
        return "Modwheel";
    case layout::MenuSource::ModDestinations:
        return "Cutoff";
    case layout::MenuSource::None:
        break;
    }
    return "";
}

// One page as the editor composes it, with sample values.
void composePage(cairo_t* cr, double ox, double oy, const Skin& skin, const Builtins& builtins,
                 std::span<const ControlRow> rows, SkinBitmap background)
{
    cairo_save(cr);
    cairo_translate(cr, ox, oy);
    cairo_rectangle(cr, 0, 0, layout::kEditorWidth, layout::kEditorHeight);
    cairo_clip(cr);
    const Image& bg = skin.get(background);
    blit(cr, bg, 0, 0, 0, 0, bg.width, bg.height);
    const layout::BitmapSizes sizes = sizesOf(skin);
    int n = 0;
    for (const ControlRow& row : rows)
    {
        const layout::Rect r = layout::controlRect(row, sizes);
        const double v = std::fmod(0.13 + 0.37 * n++, 1.0); // a spread of sample values
        const int state = n % 3 == 0 ? 1 : 0;
        switch (row.cls)
        {
        case ControlClass::Knob:
        {
            blit(cr, skin.get(row.background), r.left, r.top, 0, 0, r.width(), r.height(),
                 kKeyWhite);
            const Image& tick = skin.get(SkinBitmap::KnobTick);
            const double a = (135.0 + 270.0 * v) * M_PI / 180.0;
            const double radius = r.width() / 2.0 - row.inset;
            const double cx = r.left + r.width() / 2.0 + radius * std::cos(a);
            const double cy = r.top + r.height() / 2.0 + radius * std::sin(a);
            blit(cr, tick, std::round(cx - tick.width / 2.0), std::round(cy - tick.height / 2.0), 0,
                 0, tick.width, tick.height, kKeyWhite);
            break;
        }
        case ControlClass::OnOffButton:
        case ControlClass::CycleSwitch:
        case ControlClass::HorizontalSwitch:
        case ControlClass::KickButton:
            blit(cr, skin.get(row.background), r.left, r.top, 0,
                 row.cls == ControlClass::KickButton ? 0 : state * r.height(), r.width(),
                 r.height());
            break;
        case ControlClass::VerticalSlider:
        case ControlClass::HorizontalSlider:
        {
            blit(cr, skin.get(row.background), r.left, r.top, 0, 0, r.width(), r.height());
            const layout::HandleSpan span = layout::handleSpan(row, sizes);
            const Image& handle = skin.get(row.handle);
            const double at = span.from + (span.to - span.from) * (row.kLeftStyle ? v : 1 - v);
            if (row.kLeftStyle)
                blit(cr, handle, std::round(at), r.top, 0, 0, handle.width, handle.height);
            else
                blit(cr, handle, r.left, std::round(at), 0, 0, handle.width, handle.height);
            break;
        }
        case ControlClass::OptionMenu:
            cairo_rectangle(cr, r.left, r.top, r.width(), r.height());
            setColour(cr, skin.entry.colour);
            cairo_fill(cr);
            cairo_rectangle(cr, r.left + 0.5, r.top + 0.5, r.width() - 1, r.height() - 1);
            cairo_set_source_rgb(cr, 0, 0, 0);
            cairo_set_line_width(cr, 1);
            cairo_stroke(cr);
            menuText(cr, r, menuSample(row, skin.entry.folder), row.horiAlign);
            break;
        case ControlClass::SpinBox:
        {
            const int value = row.spinMin + int((row.spinMax - row.spinMin) * v);
            const int glyphs[3] = {value < 0 ? 11 : 10, std::abs(value) / 10 % 10,
                                   std::abs(value) % 10};
            for (int i = 0; i < 3; ++i)
                blit(cr, builtins.digits, r.left + i * layout::kDigitGlyphWidth, r.top + 2, 0,
                     glyphs[i] * layout::kDigitGlyphHeight, layout::kDigitGlyphWidth,
                     layout::kDigitGlyphHeight);
            blit(cr, builtins.up, r.left + layout::kSpinArrowOffset, r.top, 0, 0,
                 layout::kSpinArrowWidth, layout::kSpinArrowHeight);
            blit(cr, builtins.down, r.left + layout::kSpinArrowOffset,
                 r.top + layout::kSpinArrowHeight, 0, state * layout::kSpinArrowHeight,
                 layout::kSpinArrowWidth, layout::kSpinArrowHeight);
            break;
        }
        // The kit's default colours: white text on black.
        case ControlClass::TextEdit:
            cairo_rectangle(cr, r.left, r.top, r.width(), r.height());
            cairo_set_source_rgb(cr, 0, 0, 0);
            cairo_fill(cr);
            setFont(cr, 8, Weight::Regular);
            cairo_set_source_rgb(cr, 1, 1, 1);
            drawTextCentred(cr, "Glass Choir", r.left + r.width() / 2.0, r.top + r.height() / 2.0);
            break;
        case ControlClass::TextLabel:
            cairo_rectangle(cr, r.left + 0.5, r.top + 0.5, r.width() - 1, r.height() - 1);
            cairo_set_source_rgb(cr, 0, 0, 0);
            cairo_fill_preserve(cr);
            cairo_set_source_rgb(cr, 1, 1, 1);
            cairo_set_line_width(cr, 1);
            cairo_stroke(cr);
            setFont(cr, 7, Weight::Regular);
            drawTextCentred(cr, "1.250", r.left + r.width() / 2.0, r.top + r.height() / 2.0);
            break;
        case ControlClass::MultiEnvView:
            cairo_rectangle(cr, r.left - 1, r.top - 1, 257, r.height() + 2);
            cairo_set_source_rgb(cr, 0, 0, 0);
            cairo_fill(cr);
            for (int i = 0; i < 256; ++i)
            {
                const double t =
                    row.player == 1 ? std::exp(-i / 60.0) : 0.5 + 0.45 * std::sin(i * M_PI / 32);
                const Rgb c = mix({0, 0, 0}, skin.entry.colour, 0.5 * t + 0.5);
                const int top = int(r.bottom - 16 - (r.height() - 16) * t);
                cairo_rectangle(cr, r.left + i, top, 1, r.bottom - 16 - top);
                setColour(cr, c);
                cairo_fill(cr);
            }
            cairo_rectangle(cr, r.left, r.bottom - 16, 256, 1);
            cairo_rectangle(cr, r.left + 31, r.bottom - 16, 66, 16);
            cairo_set_source_rgb(cr, 1, 1, 1);
            cairo_fill(cr);
            break;
        case ControlClass::VectorPad:
        {
            const Image& face = skin.get(SkinBitmap::VectorFace);
            blit(cr, face, r.left, r.top, 0, 0, r.width(), r.height());
            cairo_set_source_rgb(cr, 197 / 255.0, 66 / 255.0, 66 / 255.0);
            cairo_set_line_width(cr, 1);
            cairo_move_to(cr, r.left + r.width() * 0.407767, r.top + r.height() * 0.491071);
            for (int i = 0; i < 40; ++i)
                cairo_line_to(cr, r.left + r.width() * (0.5 + 0.3 * std::cos(i * 0.2)),
                              r.top + r.height() * (0.5 + 0.3 * std::sin(i * 0.31)));
            cairo_stroke(cr);
            const Image& tick = skin.get(SkinBitmap::VectorTick);
            blit(cr, tick, r.left + int(r.width() * 0.6) - tick.width / 2,
                 r.top + int(r.height() * 0.35) - tick.height / 2, 0, 0, tick.width, tick.height,
                 kKeyWhite);
            blit(cr, skin.get(SkinBitmap::VectorMask), r.left, r.top, 0, 0, r.width(), r.height(),
                 kKeyGreen);
            break;
        }
        case ControlClass::XYPad:
            blit(cr, skin.get(SkinBitmap::XYPad2), r.left, r.top, 0, 0, r.width(), r.height());
            break;
        }
    }
    cairo_restore(cr);
}

void label(cairo_t* cr, const std::string& text, double x, double y, double size, Weight weight)
{
    setFont(cr, size, weight);
    cairo_set_source_rgb(cr, 0.9, 0.9, 0.92);
    cairo_move_to(cr, x, y);
    cairo_show_text(cr, text.c_str());
}

bool writePng(cairo_t* cr, const std::string& path)
{
    cairo_surface_t* target = cairo_get_target(cr);
    cairo_surface_flush(target);
    if (cairo_surface_write_to_png(target, path.c_str()) == CAIRO_STATUS_SUCCESS) return true;
    std::fprintf(stderr, "contact sheet: cannot write %s\n", path.c_str());
    return false;
}

// Lays out a gallery of images in rows of the sheet's width, each enlarged
// as far as fits a 160-pixel cell (at most four times); returns the y below.
double gallery(cairo_t* cr, double y, double width,
               const std::vector<std::pair<std::string, const Image*>>& images)
{
    double x = 20, rowHeight = 0;
    for (const auto& [name, img] : images)
    {
        const double scale =
            std::clamp(std::floor(160.0 / std::max(img->width, img->height)), 1.0, 4.0);
        const double w = img->width * scale, h = img->height * scale;
        const double cell = std::max(w, 90.0);
        if (x + cell > width - 20)
        {
            x = 20;
            y += rowHeight + 26;
            rowHeight = 0;
        }
        cairo_rectangle(cr, x - 1, y - 1, w + 2, h + 2);
        cairo_set_source_rgb(cr, 0.3, 0.3, 0.32);
        cairo_fill(cr);
        blit(cr, *img, x, y, 0, 0, img->width, img->height, std::nullopt, scale);
        label(cr, name, x, y + h + 12, 9, Weight::Regular);
        x += cell + 16;
        rowHeight = std::max(rowHeight, h);
    }
    return y + rowHeight + 30;
}

constexpr double kSheetWidth = 2 * layout::kEditorWidth + 60;

// Draws the whole sheet; returns its height.
double drawSheet(cairo_t* cr, const std::vector<Skin>& skins, const Builtins& builtins,
                 const char* const (&builtinNames)[4])
{
    cairo_set_source_rgb(cr, 0.12, 0.12, 0.13);
    cairo_paint(cr);
    double y = 20;
    for (const Skin& skin : skins)
    {
        label(cr, "Skin \"" + skin.entry.folder + "\"", 20, y + 14, 16, Weight::Bold);
        y += 28;
        composePage(cr, 20, y, skin, builtins, layout::kMainPageRows, SkinBitmap::Ui1);
        composePage(cr, 40 + layout::kEditorWidth, y, skin, builtins, layout::kModPageRows,
                    SkinBitmap::Ui2);
        y += layout::kEditorHeight + 16;
        std::vector<std::pair<std::string, const Image*>> images;
        for (int i = 3; i < layout::kNumSkinBitmaps; ++i)
            images.emplace_back(layout::kSkinBitmapFiles[i],
                                &skin.files.at(layout::kSkinBitmapFiles[i]));
        y = gallery(cr, y, kSheetWidth, images);
    }
    label(cr, "Built-in bitmaps", 20, y + 14, 16, Weight::Bold);
    y += 30;
    return gallery(cr, y, kSheetWidth,
                   {{builtinNames[0], &builtins.digits},
                    {builtinNames[1], &builtins.up},
                    {builtinNames[2], &builtins.down},
                    {builtinNames[3], &builtins.placeholder}});
}
} // namespace

bool writeContactSheet(const std::string& pngPath, const std::string& skinsFolder,
                       const std::string& builtinFolder)
{
    std::vector<Skin> skins;
    for (const SkinEntry& entry : readIndex(skinsFolder + "/skindex.txt"))
    {
        Skin skin{entry, {}};
        for (int i = 1; i < layout::kNumSkinBitmaps; ++i)
        {
            const std::string path =
                skinsFolder + "/" + entry.folder + "/" + layout::kSkinBitmapFiles[i];
            std::optional<Image> img = readBmp(path);
            if (!img)
            {
                std::fprintf(stderr, "contact sheet: cannot read %s\n", path.c_str());
                return false;
            }
            skin.files.emplace(layout::kSkinBitmapFiles[i], std::move(*img));
        }
        skins.push_back(std::move(skin));
    }
    Builtins builtins;
    Image* slots[4] = {&builtins.digits, &builtins.up, &builtins.down, &builtins.placeholder};
    const char* names[4] = {"Bitmap121.bmp", "Bitmap122.bmp", "Bitmap123.bmp", "Bitmap128.bmp"};
    for (int i = 0; i < 4; ++i)
    {
        std::optional<Image> img = readBmp(builtinFolder + "/" + names[i]);
        if (!img)
        {
            std::fprintf(stderr, "contact sheet: cannot read %s/%s\n", builtinFolder.c_str(),
                         names[i]);
            return false;
        }
        *slots[i] = std::move(*img);
    }
    if (skins.empty())
    {
        std::fprintf(stderr, "contact sheet: no skin in %s/skindex.txt\n", skinsFolder.c_str());
        return false;
    }

    Canvas measure(1, 1);
    const double height = drawSheet(measure.cr(), skins, builtins, names);
    Canvas sheet{int(kSheetWidth), int(height)};
    drawSheet(sheet.cr(), skins, builtins, names);
    bool written = writePng(sheet.cr(), pngPath);
    // Each page at full size beside the sheet: <sheet>-<skin>-main.png, ...-mod.png.
    const std::string stem = pngPath.substr(0, pngPath.rfind('.'));
    for (const Skin& skin : skins)
        for (int page = 0; page < 2; ++page)
        {
            Canvas one(layout::kEditorWidth, layout::kEditorHeight);
            composePage(one.cr(), 0, 0, skin, builtins,
                        page == 0 ? std::span<const ControlRow>(layout::kMainPageRows)
                                  : std::span<const ControlRow>(layout::kModPageRows),
                        page == 0 ? SkinBitmap::Ui1 : SkinBitmap::Ui2);
            written &= writePng(one.cr(), stem + "-" + skin.entry.folder +
                                              (page == 0 ? "-main" : "-mod") + ".png");
        }
    return written;
}
