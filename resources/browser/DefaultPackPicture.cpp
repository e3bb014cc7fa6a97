// Draws the picture a pack card shows when its pack has none: a 175 x 175 RGB PNG of a dark
// field with a drift of grains, in the browser's greys with one green accent.
#include <juce_graphics/juce_graphics.h>

int main (int argc, char* argv[])
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: vortelle_browserart OUTPUT.png\n");
        return 2;
    }

    constexpr int size = 175;
    juce::Image image (juce::Image::RGB, size, size, true);
    {
        juce::Graphics g (image);
        juce::ColourGradient field (juce::Colour (34, 36, 40), 0.0f, 0.0f, juce::Colour (12, 12, 14), (float) size, (float) size, false);
        g.setGradientFill (field);
        g.fillAll();

        // A fixed seed: the same bytes on every build.
        juce::Random random (23);
        for (int i = 0; i < 140; ++i)
        {
            const float t = random.nextFloat();
            const float x = 18.0f + t * 139.0f;
            const float centre = 87.5f + 38.0f * std::sin (t * juce::MathConstants<float>::twoPi);
            const float y = centre + (random.nextFloat() - 0.5f) * 46.0f * (0.4f + t);
            const float r = 1.2f + random.nextFloat() * 4.0f;
            const bool accent = random.nextInt (9) == 0;
            g.setColour (accent ? juce::Colour (101, 255, 130).withAlpha (0.85f)
                                : juce::Colour (190, 190, 190).withAlpha (0.25f + 0.5f * random.nextFloat()));
            g.fillEllipse (x - r, y - r, 2.0f * r, 2.0f * r);
        }

        g.setColour (juce::Colour (90, 90, 90));
        g.drawRect (0, 0, size, size, 2);
    }

    const juce::File target (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    target.getParentDirectory().createDirectory();
    juce::MemoryOutputStream bytes;
    juce::PNGImageFormat png;
    if (! png.writeImageToStream (image, bytes))
        return 1;
    return target.replaceWithData (bytes.getData(), bytes.getDataSize()) ? 0 : 1;
}
