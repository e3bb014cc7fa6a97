#include <gtest/gtest.h>

#include "resources/artgen/ArtWriter.h"

#include <juce_graphics/juce_graphics.h>

namespace
{
// `colours` different colours (and alphas, when translucent) drawn over the picture.
juce::Image drawn (int width, int height, juce::Image::PixelFormat format, int colours, bool translucent)
{
    juce::Image image (format, width, height, true);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const auto n = (x * 7 + y * 13 + x * y) % colours;
            const auto alpha = translucent ? (juce::uint8) (n * 97 % 256) : (juce::uint8) 255;
            // A different colour for every n.
            image.setPixelAt (x, y, juce::Colour ((juce::uint8) (n % 256), (juce::uint8) (n / 256 * 40), (juce::uint8) 128, alpha));
        }
    return image;
}

struct Header
{
    int colourType = -1;
    bool interlaced = false;
};

Header headerOf (const juce::MemoryBlock& png)
{
    if (png.getSize() < 29)
        return {};
    const auto* bytes = static_cast<const juce::uint8*> (png.getData());
    return { bytes[25], bytes[28] != 0 };
}
// What JUCE's own writer kept of the image: the art as it was read before.
juce::Image throughJucesWriter (const juce::Image& image)
{
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (image, out);
    return juce::ImageFileFormat::loadFrom (out.getData(), out.getDataSize());
}
} // namespace

// The art is stored in the smallest form that keeps every pixel, and the large pictures
// interlaced, so that the window can read a reduced size from their first passes.
TEST (ArtWriter, EveryPictureReadsBackAsJucesWriterKeptItInItsSmallestForm)
{
    struct Case
    {
        const char* what;
        int width, height;
        juce::Image::PixelFormat format;
        int colours;
        bool translucent;
        int colourType;
        bool interlaced;
    };
    const Case cases[] = {
        { "few opaque colours", 40, 30, juce::Image::ARGB, 200, false, 3, false },
        { "few colours, some translucent", 40, 30, juce::Image::ARGB, 256, true, 3, false },
        { "many opaque colours", 40, 30, juce::Image::ARGB, 1000, false, 2, false },
        { "many colours, some translucent", 40, 30, juce::Image::ARGB, 1000, true, 6, false },
        { "an RGB image", 40, 30, juce::Image::RGB, 1000, false, 2, false },
        { "a wide picture", 1100, 9, juce::Image::ARGB, 300, false, 2, true },
        { "a tall picture with few colours", 9, 1024, juce::Image::ARGB, 3, true, 3, true },
    };

    for (const auto& c : cases)
    {
        const auto image = drawn (c.width, c.height, c.format, c.colours, c.translucent);
        const auto png = ArtWriter::encodePng (image);
        const auto header = headerOf (png);
        EXPECT_EQ (header.colourType, c.colourType) << c.what;
        EXPECT_EQ (header.interlaced, c.interlaced) << c.what;

        const auto back = juce::ImageFileFormat::loadFrom (png.getData(), png.getSize());
        const auto before = throughJucesWriter (image);
        ASSERT_EQ (back.getBounds(), image.getBounds()) << c.what;
        int differing = 0;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                differing += back.getPixelAt (x, y) != before.getPixelAt (x, y) ? 1 : 0;
        EXPECT_EQ (differing, 0) << c.what;
    }
}
