// 24-bit Windows bitmap files: a 14-byte file header, a 40-byte info header,
// then rows of blue, green, red bytes, each row padded to four bytes.
#include "tools/skingen/Image.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace
{
constexpr int kFileHeaderSize = 14;
constexpr int kInfoHeaderSize = 40;
constexpr int kPixelOffset = kFileHeaderSize + kInfoHeaderSize;
constexpr int kMaxSide = 4096; // larger pictures are not skin bitmaps

void put16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

uint32_t get16(const std::vector<uint8_t>& in, size_t at)
{
    return uint32_t(in[at]) | uint32_t(in[at + 1]) << 8;
}

uint32_t get32(const std::vector<uint8_t>& in, size_t at)
{
    return get16(in, at) | get16(in, at + 2) << 16;
}

int rowBytes(int width)
{
    return (width * 3 + 3) & ~3;
}
} // namespace

bool writeBmp(const std::string& path, const Image& image)
{
    const int stride = rowBytes(image.width);
    const uint32_t dataSize = uint32_t(stride) * uint32_t(image.height);
    std::vector<uint8_t> out;
    out.reserve(kPixelOffset + dataSize);
    out.push_back('B');
    out.push_back('M');
    put32(out, kPixelOffset + dataSize);
    put32(out, 0); // reserved
    put32(out, kPixelOffset);
    put32(out, kInfoHeaderSize);
    put32(out, uint32_t(image.width));
    put32(out, uint32_t(image.height)); // positive: bottom row first
    put16(out, 1);                      // planes
    put16(out, 24);                     // bits per pixel
    put32(out, 0);                      // no compression
    put32(out, dataSize);
    put32(out, 2835); // 72 dots per inch, as pixels per metre
    put32(out, 2835);
    put32(out, 0); // no palette
    put32(out, 0);
    for (int y = image.height - 1; y >= 0; --y)
    {
        for (int x = 0; x < image.width; ++x)
        {
            const uint32_t p = image.at(x, y);
            out.push_back(uint8_t(p));
            out.push_back(uint8_t(p >> 8));
            out.push_back(uint8_t(p >> 16));
        }
        for (int pad = image.width * 3; pad < stride; ++pad)
            out.push_back(0);
    }
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
    return bool(file);
}

std::optional<Image> readBmp(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    const std::vector<uint8_t> in{std::istreambuf_iterator<char>(file),
                                  std::istreambuf_iterator<char>()};
    if (in.size() < kPixelOffset || in[0] != 'B' || in[1] != 'M') return std::nullopt;
    const uint32_t offset = get32(in, 10);
    const int width = int32_t(get32(in, 18));
    const int signedHeight = int32_t(get32(in, 22));
    const bool topDown = signedHeight < 0;
    const int height = std::abs(signedHeight);
    if (get32(in, 14) < kInfoHeaderSize || get16(in, 28) != 24 || get32(in, 30) != 0)
        return std::nullopt;
    if (width <= 0 || width > kMaxSide || height <= 0 || height > kMaxSide) return std::nullopt;
    const size_t stride = size_t(rowBytes(width));
    if (offset > in.size() || (in.size() - offset) / stride < size_t(height)) return std::nullopt;
    Image image(width, height);
    for (int row = 0; row < height; ++row)
    {
        const uint8_t* p = in.data() + offset + stride * size_t(row);
        const int y = topDown ? row : height - 1 - row;
        for (int x = 0; x < width; ++x, p += 3)
            image.at(x, y) = uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    }
    return image;
}
