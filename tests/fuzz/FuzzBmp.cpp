// The toolkit's Windows bitmap reader on any bytes: a decoded picture has a
// size within the reader's bounds and exactly that many pixels, every one of
// which can be read; anything else is refused and leaves the output alone.
// The same bytes as a bitmap object give the picture or the placeholder.
#include "FuzzSupport.h"
#include "platform/gui/CBitmap.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CSurface picture(3, 2, 0x12345678u);
    if (decodeBmp(data, size, picture))
    {
        fuzz::require(picture.width() >= 1 && picture.width() <= 4096 && picture.height() >= 1 &&
                          picture.height() <= 4096,
                      "a decoded size within 1 to 4096");
        fuzz::require(picture.data().size() ==
                          static_cast<size_t>(picture.width()) * picture.height(),
                      "one pixel per place");
        uint32_t sum = 0;
        for (int32_t y = 0; y < picture.height(); ++y)
            for (int32_t x = 0; x < picture.width(); ++x)
                sum += picture.pixel(x, y);
        (void)sum;
    }
    else
    {
        fuzz::require(picture.width() == 3 && picture.height() == 2 &&
                          picture.pixel(2, 1) == 0x12345678u,
                      "a refused file leaves the output untouched");
    }
    CBitmap bitmap(data, size);
    fuzz::require(bitmap.getWidth() >= 0 && bitmap.getHeight() >= 0, "a bitmap of some size");
    return 0;
}
