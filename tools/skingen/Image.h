// An in-memory picture of 0x00RRGGBB pixels, top row first, and the 24-bit
// Windows bitmap files the skins are made of: our writer (bottom-up rows,
// each padded to four bytes) and a reader for the same format, which the
// contact sheet and the tests use to look at the written files.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct Image
{
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels; // width * height, row by row from the top

    Image() = default;
    Image(int w, int h, uint32_t fill = 0) : width(w), height(h), pixels(size_t(w) * h, fill) {}
    uint32_t& at(int x, int y) { return pixels[size_t(y) * width + x]; }
    uint32_t at(int x, int y) const { return pixels[size_t(y) * width + x]; }
};

constexpr uint32_t kKeyWhite = 0xFFFFFF; // the kit's transparent colour
constexpr uint32_t kKeyGreen = 0x00FF00; // the vector pad mask's clear colour

// Writes a 24-bit uncompressed bitmap; false when the file cannot be written.
bool writeBmp(const std::string& path, const Image& image);

// Reads a 24-bit uncompressed bitmap, bottom-up or top-down; nothing for any
// other file.
std::optional<Image> readBmp(const std::string& path);
