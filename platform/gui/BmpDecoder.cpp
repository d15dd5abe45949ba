// Windows bitmap decoding. Every field is read through bounds-checked
// little-endian readers and every size is computed in 64 bits before it is
// compared with the data's length, so a damaged file ends in a refusal,
// never in a read past its end.
#include "platform/gui/CBitmap.h"

#include <array>
#include <cstring>

namespace
{

// Largest width or height accepted: beyond any skin, and it keeps the
// decoded image (4096 x 4096 x 4 bytes) bounded.
constexpr int64_t kMaxSide = 4096;
constexpr uint32_t kCompressionRgb = 0;
constexpr uint32_t kCompressionBitFields = 3;
constexpr uint32_t kCompressionAlphaBitFields = 6;
constexpr size_t kFileHeaderSize = 14;
constexpr uint32_t kCoreHeaderSize = 12;
constexpr uint32_t kInfoHeaderSize = 40;

class Reader
{
public:
    Reader(const uint8_t* data, size_t size) : data(data), size(size) {}
    bool has(uint64_t offset, uint64_t length) const
    {
        return offset <= size && length <= size - offset;
    }
    uint32_t u32(size_t at) const
    {
        return uint32_t(data[at]) | uint32_t(data[at + 1]) << 8 | uint32_t(data[at + 2]) << 16 |
               uint32_t(data[at + 3]) << 24;
    }
    uint16_t u16(size_t at) const { return uint16_t(data[at] | data[at + 1] << 8); }
    int32_t i32(size_t at) const { return int32_t(u32(at)); }
    int16_t i16(size_t at) const { return int16_t(u16(at)); }
    uint8_t u8(size_t at) const { return data[at]; }

private:
    const uint8_t* data;
    size_t size;
};

// One colour channel taken out of a pixel by its mask, scaled to 0..255.
struct Channel
{
    uint32_t mask = 0;
    int shift = 0;
    uint32_t maximum = 0;

    explicit Channel(uint32_t m = 0) : mask(m)
    {
        if (!mask) return;
        while (!((mask >> shift) & 1u))
            ++shift;
        maximum = mask >> shift;
    }
    uint32_t extract(uint32_t pixel) const
    {
        if (!maximum) return 0;
        uint64_t v = (pixel & mask) >> shift;
        return uint32_t((v * 255 + maximum / 2) / maximum);
    }
};

} // namespace

bool decodeBmp(const uint8_t* data, size_t size, CSurface& out)
{
    if (!data) return false;
    Reader in(data, size);
    if (!in.has(0, kFileHeaderSize + 4) || data[0] != 'B' || data[1] != 'M') return false;
    uint32_t pixelOffset = in.u32(10);
    uint32_t headerSize = in.u32(14);
    if (headerSize != kCoreHeaderSize && headerSize < kInfoHeaderSize) return false;
    if (!in.has(kFileHeaderSize, headerSize)) return false;

    int64_t width = 0, height = 0;
    uint32_t bits = 0, compression = kCompressionRgb, coloursUsed = 0;
    size_t paletteEntrySize = 4;
    const size_t h = kFileHeaderSize;
    if (headerSize == kCoreHeaderSize)
    {
        width = in.i16(h + 4);
        height = in.i16(h + 6);
        if (in.u16(h + 8) != 1) return false;
        bits = in.u16(h + 10);
        paletteEntrySize = 3;
    }
    else
    {
        width = in.i32(h + 4);
        height = in.i32(h + 8);
        if (in.u16(h + 12) != 1) return false;
        bits = in.u16(h + 14);
        compression = in.u32(h + 16);
        coloursUsed = in.u32(h + 32);
    }
    bool topDown = height < 0;
    if (topDown) height = -height;
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return false;

    bool paletted = bits == 1 || bits == 4 || bits == 8;
    if (!paletted && bits != 16 && bits != 24 && bits != 32) return false;
    bool bitFields =
        compression == kCompressionBitFields || compression == kCompressionAlphaBitFields;
    if (compression != kCompressionRgb && !(bitFields && (bits == 16 || bits == 32))) return false;

    // Channel masks: the defaults of uncompressed data, else from the header
    // (or right after a 40-byte header).
    Channel red, green, blue;
    if (bits == 16)
    {
        red = Channel(0x7C00);
        green = Channel(0x03E0);
        blue = Channel(0x001F);
    }
    else if (bits == 32)
    {
        red = Channel(0x00FF0000);
        green = Channel(0x0000FF00);
        blue = Channel(0x000000FF);
    }
    size_t afterHeader = h + headerSize;
    if (bitFields)
    {
        size_t masks = h + kInfoHeaderSize;
        if (!in.has(masks, 12)) return false;
        red = Channel(in.u32(masks));
        green = Channel(in.u32(masks + 4));
        blue = Channel(in.u32(masks + 8));
        if (headerSize == kInfoHeaderSize)
            afterHeader += compression == kCompressionAlphaBitFields ? 16 : 12;
    }

    std::array<uint32_t, 256> palette{};
    if (paletted)
    {
        uint32_t entries = 1u << bits;
        if (coloursUsed > 0 && coloursUsed < entries) entries = coloursUsed;
        if (!in.has(afterHeader, uint64_t(entries) * paletteEntrySize)) return false;
        for (uint32_t i = 0; i < entries; ++i)
        {
            size_t at = afterHeader + i * paletteEntrySize;
            palette[i] = uint32_t(in.u8(at + 2)) << 16 | uint32_t(in.u8(at + 1)) << 8 | in.u8(at);
        }
    }

    uint64_t stride = ((uint64_t(width) * bits + 31) / 32) * 4;
    if (!in.has(pixelOffset, stride * uint64_t(height))) return false;

    CSurface image{int32_t(width), int32_t(height)};
    for (int64_t y = 0; y < height; ++y)
    {
        size_t rowStart = size_t(pixelOffset + stride * uint64_t(topDown ? y : height - 1 - y));
        uint32_t* dest = image.row(int32_t(y));
        for (int64_t x = 0; x < width; ++x)
        {
            uint32_t pixel = 0;
            switch (bits)
            {
            case 1:
                pixel = palette[(in.u8(rowStart + size_t(x / 8)) >> (7 - x % 8)) & 1];
                break;
            case 4:
                pixel = palette[(in.u8(rowStart + size_t(x / 2)) >> (x % 2 ? 0 : 4)) & 15];
                break;
            case 8:
                pixel = palette[in.u8(rowStart + size_t(x))];
                break;
            case 24:
            {
                size_t at = rowStart + size_t(x) * 3;
                pixel = uint32_t(in.u8(at + 2)) << 16 | uint32_t(in.u8(at + 1)) << 8 | in.u8(at);
                break;
            }
            default:
            {
                uint32_t raw = bits == 16 ? in.u16(rowStart + size_t(x) * 2)
                                          : in.u32(rowStart + size_t(x) * 4);
                pixel = red.extract(raw) << 16 | green.extract(raw) << 8 | blue.extract(raw);
                break;
            }
            }
            dest[x] = pixel;
        }
    }
    out = std::move(image);
    return true;
}
