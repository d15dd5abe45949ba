// XGetImage read-back, PNG writing and the window tree query.
#include "support/WindowCapture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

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
    bool viewable = XGetWindowAttributes(display, window, &attributes) &&
                    attributes.map_state == IsViewable;
    XImage* shot = viewable ? XGetImage(display, window, 0, 0,
                                        static_cast<unsigned>(attributes.width),
                                        static_cast<unsigned>(attributes.height), AllPlanes,
                                        ZPixmap)
                            : nullptr;
    XSync(display, False);
    XSetErrorHandler(previous);
    if (!shot) return image;
    image.width = shot->width;
    image.height = shot->height;
    image.pixels.resize(static_cast<size_t>(image.width) * static_cast<size_t>(image.height));
    int redShift = lowestBit(shot->red_mask);
    int greenShift = lowestBit(shot->green_mask);
    int blueShift = lowestBit(shot->blue_mask);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
        {
            unsigned long pixel = XGetPixel(shot, x, y);
            uint32_t red = static_cast<uint32_t>((pixel & shot->red_mask) >> redShift) & 0xff;
            uint32_t green =
                static_cast<uint32_t>((pixel & shot->green_mask) >> greenShift) & 0xff;
            uint32_t blue = static_cast<uint32_t>((pixel & shot->blue_mask) >> blueShift) & 0xff;
            image.pixels[static_cast<size_t>(y) * static_cast<size_t>(image.width) +
                         static_cast<size_t>(x)] = red << 16 | green << 8 | blue;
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
