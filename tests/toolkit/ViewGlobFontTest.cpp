#include <gtest/gtest.h>

#include "BinaryData.h"
#include "toolkit/ViewGlob.h"

#include <cmath>
#include <string>
#include <vector>

namespace
{
using Style = ViewGlob::FontStyle;

// Draws on a transparent image and counts each pixel with any alpha, so soft glyph edges count too
// and 0 means that nothing was drawn.
int inkedPixels (const juce::Font& font)
{
    juce::Image image (juce::Image::ARGB, 600, 160, true);
    {
        // The Graphics lives in its own block so that drawing is finished before the pixels are
        // read.
        juce::Graphics g (image);
        g.setColour (juce::Colours::white);
        g.setFont (font);
        g.drawText ("Vortelle 130", image.getBounds(), juce::Justification::centred);
    }

    int inked = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            inked += image.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;
    return inked;
}

// Fills the block with noise, then writes head over its start. The fixed seed gives the same bytes
// on every run, so a failure can be repeated.
juce::MemoryBlock bytes (std::initializer_list<int> head, size_t totalSize, juce::int64 seed)
{
    juce::MemoryBlock block (totalSize, true);
    juce::Random random (seed);
    for (size_t i = 0; i < totalSize; ++i)
        block[i] = (char) random.nextInt (256);
    size_t i = 0;
    // A head longer than the block is cut at the block's end.
    for (auto b : head)
        if (i < totalSize)
            block[i++] = (char) b;
    return block;
}
} // namespace

TEST (InterfaceFont, HeightsAndFacesFollowTheStyle)
{
    struct Case
    {
        float height;
        Style style;
        float expectedHeight;
        const char* expectedStyle;
    };

    // Semibold is set 5% taller than asked: 70 * 1.05 = 73.5 and 110 * 1.05 = 115.5. The style
    // cast from 7 must be treated as Semibold, so 65 gives 68.25.
    const Case cases[] = {
        { 70.0f, Style::Medium, 70.0f, "Medium" },
        { 70.0f, Style::Semibold, 73.5f, "Semi Bold" },
        { 12.0f, Style::Medium, 12.0f, "Medium" },
        { 110.0f, Style::Semibold, 115.5f, "Semi Bold" },
        { 65.0f, static_cast<Style> (7), 68.25f, "Semi Bold" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.height) + " style " + std::to_string ((int) c.style));
        const auto font = ViewGlob::getFont (c.height, c.style);
        EXPECT_FLOAT_EQ (font.getHeight(), c.expectedHeight);
        // Stops the test here on null, since the next lines dereference the typeface.
        ASSERT_NE (font.getTypefacePtr(), nullptr);
        EXPECT_EQ (font.getTypefacePtr()->getName(), "Inter");
        EXPECT_EQ (font.getTypefacePtr()->getStyle(), c.expectedStyle);
        EXPECT_GT (inkedPixels (font), 0);
    }
}

TEST (InterfaceFont, FacesAreMadeOnceAndSharedByEveryCall)
{
    // Compares the typeface pointers, not their names: two heights of one style must share a
    // single object.
    EXPECT_EQ (ViewGlob::getFont (70.0f, Style::Medium).getTypefacePtr(), ViewGlob::getFont (20.0f, Style::Medium).getTypefacePtr());
    EXPECT_EQ (ViewGlob::getFont (70.0f, Style::Semibold).getTypefacePtr(), ViewGlob::getFont (20.0f, Style::Semibold).getTypefacePtr());
    EXPECT_NE (ViewGlob::getFont (70.0f, Style::Medium).getTypefacePtr(), ViewGlob::getFont (70.0f, Style::Semibold).getTypefacePtr());
}

TEST (InterfaceFont, AHeightThatIsNotANumberGivesAFiniteFont)
{
    for (auto style : { Style::Medium, Style::Semibold })
    {
        const auto font = ViewGlob::getFont (std::numeric_limits<float>::quiet_NaN(), style);
        // isfinite rejects both NaN and infinity; the width is checked too, because it scales with
        // the height.
        EXPECT_TRUE (std::isfinite (font.getHeight()));
        EXPECT_TRUE (std::isfinite (font.getStringWidthFloat ("Vortelle")));
    }
}

TEST (InterfaceFont, DataThatIsNotAUsableFontMakesNoTypeface)
{
    struct Case
    {
        const char* what;
        juce::MemoryBlock data;
    };

    const auto& medium = VortelleData::Inter_Medium_otf;
    // An OpenType file opens with a 12-byte header, so 11 bytes cut it short and 12 leave no table
    // record after it. The signature cases get past a check of the first four bytes alone. The
    // directory case has 28 chosen bytes and 36 of noise.
    const std::vector<Case> cases = {
        { "nothing", {} },
        { "eleven bytes of a font header", juce::MemoryBlock (medium, 11) },
        { "5000 random bytes", bytes ({}, 5000, 1) },
        { "CFF signature then noise", bytes ({ 'O', 'T', 'T', 'O' }, 5000, 2) },
        { "TrueType signature then noise", bytes ({ 0, 1, 0, 0 }, 5000, 3) },
        { "Apple signature then noise", bytes ({ 't', 'r', 'u', 'e' }, 5000, 4) },
        { "a plausible table directory pointing nowhere", bytes ({ 'O', 'T', 'T', 'O', 0, 1, 0, 16, 0, 0, 0, 0, 'C', 'F', 'F', ' ', 0, 0, 0, 0, 0x7f, 0xff, 0xff, 0xff, 0x7f, 0xff, 0xff, 0xff }, 64, 5) },
        { "the font's first twelve bytes only", juce::MemoryBlock (medium, 12) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (ViewGlob::loadTypeface (c.data.getData(), c.data.getSize()), nullptr);
    }

    // A size of 100 must not lead to a read through the null pointer.
    EXPECT_EQ (ViewGlob::loadTypeface (nullptr, 100), nullptr);
}

TEST (InterfaceFont, APartOfTheFontFileIsRefusedOrDraws)
{
    for (size_t size : { 200u, 2000u, 20000u })
    {
        SCOPED_TRACE (size);
        // Both outcomes pass: null, or a face that can be drawn without failing. The pixel count
        // is ignored, since a cut-off font may have no outlines to show.
        if (auto face = ViewGlob::loadTypeface (VortelleData::Inter_SemiBold_otf, size))
            inkedPixels (ViewGlob::fontFromTypeface (face, 70.0f, Style::Semibold));
    }
}

TEST (InterfaceFont, TheEmbeddedFacesAreUsableFontData)
{
    for (auto [data, size] : { std::pair { VortelleData::Inter_Medium_otf, VortelleData::Inter_Medium_otfSize },
                               std::pair { VortelleData::Inter_SemiBold_otf, VortelleData::Inter_SemiBold_otfSize } })
    {
        const auto face = ViewGlob::loadTypeface (data, (size_t) size);
        ASSERT_NE (face, nullptr);
        EXPECT_EQ (face->getName(), "Inter");
    }
}

TEST (InterfaceFont, WithoutAFaceTheDefaultFontStandsInBoldForSemibold)
{
    const auto medium = ViewGlob::fontFromTypeface (nullptr, 70.0f, Style::Medium);
    const auto semibold = ViewGlob::fontFromTypeface (nullptr, 70.0f, Style::Semibold);

    EXPECT_FLOAT_EQ (medium.getHeight(), 70.0f);
    EXPECT_FALSE (medium.isBold());
    EXPECT_FLOAT_EQ (semibold.getHeight(), 73.5f);
    EXPECT_TRUE (semibold.isBold());
    EXPECT_EQ (medium.getTypefaceName(), juce::Font::getDefaultSansSerifFontName());
}
