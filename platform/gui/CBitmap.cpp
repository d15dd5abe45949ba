// Bitmap loading with the placeholder fallback, and the copy and
// colour-keyed draws.
#include "platform/gui/CBitmap.h"

#include "platform/gui/CDrawContext.h"
#include "platform/os/Resources.h"

#ifdef _WIN32
#include "platform/os/Module.h"

#include <windows.h>
#endif

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// Enough for the largest image the decoder accepts (4096 x 4096 at 32
// bits) with its headers; a bigger file is no bitmap of ours.
constexpr long kMaxFileBytes = 4096L * 4096L * 4L + 65536L;

#ifdef _WIN32
// A Windows module's BITMAP resource through LoadBitmapA, its size from
// GetObjectA and its pixels from GetDIBits as 32-bit rows from the top.
bool decodeResource(int32_t id, CSurface& out)
{
    HBITMAP bitmap = LoadBitmapA(currentModule(), MAKEINTRESOURCEA(id));
    if (!bitmap) return false;
    BITMAP info{};
    bool ok = GetObjectA(bitmap, sizeof info, &info) == int(sizeof info) && info.bmWidth > 0 &&
              info.bmHeight > 0 && info.bmWidth <= 4096 && info.bmHeight <= 4096;
    if (ok)
    {
        CSurface pixels(info.bmWidth, info.bmHeight);
        BITMAPINFO layout{};
        layout.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        layout.bmiHeader.biWidth = info.bmWidth;
        layout.bmiHeader.biHeight = -info.bmHeight;
        layout.bmiHeader.biPlanes = 1;
        layout.bmiHeader.biBitCount = 32;
        layout.bmiHeader.biCompression = BI_RGB;
        HDC screen = GetDC(nullptr);
        ok = GetDIBits(screen, bitmap, 0, UINT(info.bmHeight), pixels.row(0), &layout,
                       DIB_RGB_COLORS) == info.bmHeight;
        ReleaseDC(nullptr, screen);
        if (ok)
        {
            for (int32_t y = 0; y < pixels.height(); ++y)
                for (int32_t x = 0; x < pixels.width(); ++x)
                    pixels.row(y)[x] &= 0xFFFFFF; // no alpha in our pixels
            out = std::move(pixels);
        }
    }
    DeleteObject(bitmap);
    return ok;
}
#else
bool decodeResource(int32_t id, CSurface& out)
{
    std::string name = "Bitmap" + std::to_string(id);
    ModuleResource resource = findResource(name.c_str());
    return resource.data && decodeBmp(resource.data, resource.size, out);
}
#endif

bool readFile(const char* path, std::vector<uint8_t>& bytes)
{
    std::FILE* file = std::fopen(path, "rb");
    if (!file) return false;
    bool ok = std::fseek(file, 0, SEEK_END) == 0;
    long length = ok ? std::ftell(file) : -1;
    ok = ok && length > 0 && length <= kMaxFileBytes && std::fseek(file, 0, SEEK_SET) == 0;
    if (ok)
    {
        bytes.resize(size_t(length));
        ok = std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
    }
    std::fclose(file);
    return ok;
}

} // namespace

CBitmap::CBitmap(int32_t resourceId)
{
    loaded = decodeResource(resourceId, image);
    if (!loaded) usePlaceholder();
}

CBitmap::CBitmap(const char* filePath)
{
    std::vector<uint8_t> bytes;
    size_t length = filePath ? std::strlen(filePath) : 0;
    loaded = length > 0 && length <= kMaxBitmapPathLength && readFile(filePath, bytes) &&
             decodeBmp(bytes.data(), bytes.size(), image);
    if (!loaded) usePlaceholder();
}

CBitmap::CBitmap(const uint8_t* data, size_t size)
{
    loaded = decodeBmp(data, size, image);
    if (!loaded) usePlaceholder();
}

CBitmap::CBitmap(CSurface pixels) : image(std::move(pixels)), loaded(!image.isEmpty()) {}

void CBitmap::usePlaceholder()
{
    if (!decodeResource(kMissingBitmapId, image)) image = CSurface();
}

void CBitmap::draw(CDrawContext* context, const CRect& dest, const CPoint& offset)
{
    if (!context || !context->getSurface()) return;
    CRect from(offset.x, offset.y, offset.x + dest.width(), offset.y + dest.height());
    context->getSurface()->copyFrom(image, from, CPoint(dest.left, dest.top),
                                    context->getClipRect());
}

void CBitmap::drawTransparent(CDrawContext* context, const CRect& dest, const CPoint& offset)
{
    if (!context || !context->getSurface()) return;
    CSurface& target = *context->getSurface();
    // The part of dest that the clip allows and the bitmap covers.
    CRect covered(dest.left - offset.x, dest.top - offset.y, dest.left - offset.x + image.width(),
                  dest.top - offset.y + image.height());
    CRect area = dest.intersection(context->getClipRect()).intersection(covered);
    uint32_t key = transparentColor.pixel();
    for (int32_t y = area.top; y < area.bottom; ++y)
    {
        const uint32_t* s = image.row(y - dest.top + offset.y);
        uint32_t* d = target.row(y);
        for (int32_t x = area.left; x < area.right; ++x)
        {
            uint32_t p = s[x - dest.left + offset.x];
            if (p != key) d[x] = p;
        }
    }
}
