// XGetImage read-back, PNG writing and the window tree query.
#include "support/WindowCapture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace
{

// The bit position of a colour mask's lowest bit, to shift a channel down.
int lowestBit(unsigned long mask)
{
    int shift = 0;
    while (mask && !(mask & 1ul))
    {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

// Errors of a query for a window that may be gone are expected, not fatal.
int ignoreErrors(Display*, XErrorEvent*)
{
    return 0;
}

} // namespace

WindowPixels captureWindow(Display* display, unsigned long window)
{
    WindowPixels image;
    XSync(display, False);
    auto previous = XSetErrorHandler(ignoreErrors);
    XWindowAttributes attributes{};
    bool viewable =
        XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
    // Read from the root, as a screenshot: the parts of the window that
    // other top-level windows (menu popups) cover are undefined in the
    // window's own image, but on screen they show what covers them.
    Window root = DefaultRootWindow(display), child;
    int windowX = 0, windowY = 0;                 // the window's origin on the screen
    int left = 0, top = 0, right = 0, bottom = 0; // its part on the screen
    XImage* shot = nullptr;
    if (viewable && XTranslateCoordinates(display, window, root, 0, 0, &windowX, &windowY, &child))
    {
        left = std::max(windowX, 0);
        top = std::max(windowY, 0);
        right = std::min(windowX + attributes.width, DisplayWidth(display, DefaultScreen(display)));
        bottom =
            std::min(windowY + attributes.height, DisplayHeight(display, DefaultScreen(display)));
        if (right > left && bottom > top)
            shot = XGetImage(display, root, left, top, static_cast<unsigned>(right - left),
                             static_cast<unsigned>(bottom - top), AllPlanes, ZPixmap);
    }
    XSync(display, False);
    XSetErrorHandler(previous);
    if (!shot) return image;
    // The picture keeps the window's size and coordinates; what lies off
    // the screen stays black.
    image.width = attributes.width;
    image.height = attributes.height;
    image.pixels.assign(static_cast<size_t>(image.width) * static_cast<size_t>(image.height), 0);
    int redShift = lowestBit(shot->red_mask);
    int greenShift = lowestBit(shot->green_mask);
    int blueShift = lowestBit(shot->blue_mask);
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
        {
            unsigned long pixel = XGetPixel(shot, x - left, y - top);
            uint32_t red = static_cast<uint32_t>((pixel & shot->red_mask) >> redShift) & 0xff;
            uint32_t green = static_cast<uint32_t>((pixel & shot->green_mask) >> greenShift) & 0xff;
            uint32_t blue = static_cast<uint32_t>((pixel & shot->blue_mask) >> blueShift) & 0xff;
            image.pixels[static_cast<size_t>(y - windowY) * static_cast<size_t>(image.width) +
                         static_cast<size_t>(x - windowX)] = red << 16 | green << 8 | blue;
        }
    XDestroyImage(shot);
    return image;
}

bool writePng(const WindowPixels& image, const std::string& path)
{
    if (image.width <= 0 || image.height <= 0) return false;
    std::vector<unsigned char> rgb;
    rgb.reserve(image.pixels.size() * 3);
    for (uint32_t pixel : image.pixels)
    {
        rgb.push_back(static_cast<unsigned char>(pixel >> 16));
        rgb.push_back(static_cast<unsigned char>(pixel >> 8));
        rgb.push_back(static_cast<unsigned char>(pixel));
    }
    return stbi_write_png(path.c_str(), image.width, image.height, 3, rgb.data(),
                          image.width * 3) != 0;
}

bool saveWindowPng(Display* display, unsigned long window, const std::string& path)
{
    return writePng(captureWindow(display, window), path);
}

std::vector<unsigned long> childWindows(Display* display, unsigned long parent)
{
    std::vector<unsigned long> found;
    XSync(display, False);
    auto previous = XSetErrorHandler(ignoreErrors);
    Window root, parentOfParent;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, parent, &root, &parentOfParent, &children, &count) && children)
    {
        found.assign(children, children + count);
        XFree(children);
    }
    XSync(display, False);
    XSetErrorHandler(previous);
    return found;
}

unsigned long firstChild(Display* display, unsigned long parent)
{
    std::vector<unsigned long> children = childWindows(display, parent);
    return children.empty() ? 0 : children.front();
}
