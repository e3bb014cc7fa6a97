#include "toolkit/PNGSequence.h"

#include "guarded_io/PictureLoader.h"
#include "toolkit/FolderListing.h"

#include <cmath>
#include <map>

namespace
{
// A knob's frames are a few hundred pixels wide and there are thousands of them: a replaced
// frame may be four times that wide, no more, so a decode stays small.
constexpr PictureLoader::Limits frameLimits { size_t { 4 } << 20, 1024, 1024 * 1024 };
}

PNGSequence::PNGSequence (const juce::File& folder)
{
    // In name order, so that the file kept for a repeated number is the same on every machine.
    const auto listed = FolderListing::filesByName (folder, "*.png");

    {
        ScopedTimer sortTimer ("A PNG SEQUENCE SORT");
        std::map<int, juce::File> byNumber;

        for (const auto& file : listed)
        {
            const auto stem = file.getFileNameWithoutExtension();
            if (stem == "spritesheet")
                continue;

            byNumber.emplace (stem.getLastCharacters (3).getIntValue(), file);
        }

        frameFiles.reserve (byNumber.size());
        for (auto& [number, file] : byNumber)
            frameFiles.push_back (file);
    }

    frames.reserve (frameFiles.size());
    for (const auto& file : frameFiles)
        frames.emplace_back ([file] (int width, int height) { return PictureLoader::loadWithin (file, frameLimits, width, height).image; });

    setInterceptsMouseClicks (false, false);
    constructionTimer.reset();
}

PNGSequence::~PNGSequence() = default;

int PNGSequence::frameIndexFor (float position) const noexcept
{
    const auto count = (int) frameFiles.size();
    if (count == 0)
        return -1;

    if (! std::isfinite (position))
        return 0;

    const auto scaled = (double) count * (double) position;
    if (scaled <= 0.0)
        return 0;

    return scaled >= (double) (count - 1) ? count - 1 : (int) scaled;
}

void PNGSequence::paint (juce::Graphics& g)
{
    const auto index = frameIndexFor (normalizedFrame);
    if (index < 0)
        return;

    frames[(size_t) index].draw (g, getLocalBounds().toFloat(), std::isfinite (opacity) ? juce::jlimit (0.0f, 1.0f, opacity) : 1.0f,
                                 juce::Graphics::mediumResamplingQuality);
}

void PNGSequence::releaseFrames()
{
    for (auto& frame : frames)
        frame.release();
}
