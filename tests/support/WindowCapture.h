// Reading windows back from the X server: the pixels of a window as
// 0x00RRGGBB, written as PNG for a person to look at (stb_image_write),
// and the child windows a plug-in made inside its parent.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct _XDisplay;

struct WindowPixels
{
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels; // row by row, 0x00RRGGBB

    uint32_t at(int x, int y) const
    {
        return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
    }
};

// What the screen shows where the window is (children and windows over it
// included) at the window's size, black where it lies off the screen;
// empty when the window does not exist or is not mapped.
WindowPixels captureWindow(_XDisplay* display, unsigned long window);
// Writes the pixels as an RGB PNG; false when empty or not written.
bool writePng(const WindowPixels& image, const std::string& path);
bool saveWindowPng(_XDisplay* display, unsigned long window, const std::string& path);

// The direct children of `parent`, bottom to top; empty for a bad id.
std::vector<unsigned long> childWindows(_XDisplay* display, unsigned long parent);
// The first child, or 0 when there is none.
unsigned long firstChild(_XDisplay* display, unsigned long parent);
