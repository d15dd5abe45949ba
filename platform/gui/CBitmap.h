// A picture the controls draw: decoded once into a surface, shared by
// reference count. It comes from a Windows bitmap file (1, 4, 8, 16, 24 or
// 32 bits per pixel, bottom-up or top-down, uncompressed or with bit
// fields), from BMP data in memory, or from a built-in resource id looked up
// as the compiled-in resource "Bitmap<id>" (platform/os/Resources.h). A
// file or resource that cannot be read gives the built-in placeholder
// (resource 128, kMissingBitmapId), or an empty 0 by 0 bitmap when even
// that is missing. Drawing copies a part of it, optionally skipping the
// pixels of its transparent colour (white unless set otherwise).
#pragma once

#include "platform/gui/CReferenceCounter.h"
#include "platform/gui/GuiTypes.h"
#include "platform/gui/Surface.h"

#include <cstddef>
#include <cstdint>

class CDrawContext;

// The built-in bitmap shown for any picture that cannot be loaded.
constexpr int32_t kMissingBitmapId = 128;
// Longest file path accepted, as the Windows file functions limit it.
constexpr size_t kMaxBitmapPathLength = 259;

class CBitmap : public CReferenceCounter
{
public:
    // The built-in resource "Bitmap<id>"; the placeholder when it is missing
    // or damaged.
    explicit CBitmap(int32_t resourceId);
    // A bitmap file; the placeholder when it is missing, damaged, or its path
    // is null, empty or longer than kMaxBitmapPathLength.
    explicit CBitmap(const char* filePath);
    // BMP data in memory; the placeholder when it does not decode.
    CBitmap(const uint8_t* data, size_t size);
    // A picture already in pixels.
    explicit CBitmap(CSurface pixels);

    int32_t getWidth() const { return image.width(); }
    int32_t getHeight() const { return image.height(); }
    // False when this is the placeholder (or empty) instead of what was asked.
    bool isLoaded() const { return loaded; }

    // Copies the bitmap, starting at `offset` inside it, into `dest`.
    void draw(CDrawContext* context, const CRect& dest, const CPoint& offset = CPoint());
    // The same, skipping pixels of the transparent colour.
    void drawTransparent(CDrawContext* context, const CRect& dest, const CPoint& offset = CPoint());

    void setTransparentColor(const CColor& color) { transparentColor = color; }
    CColor getTransparentColor() const { return transparentColor; }

    const CSurface& pixels() const { return image; }

private:
    void usePlaceholder();

    CSurface image;
    CColor transparentColor = kWhiteCColor;
    bool loaded = false;
};

// Decodes a Windows bitmap file image into `out`. Returns false, leaving
// `out` untouched, for anything it cannot read safely: a bad magic,
// truncated headers or pixel rows, offsets past the end, a width or height
// of 0, below 0 or above 4096, an unknown bit depth or compression. Never
// reads outside [data, data + size).
bool decodeBmp(const uint8_t* data, size_t size, CSurface& out);
