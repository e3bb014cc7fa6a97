#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "core/ScopedTimer.h"
#include "toolkit/ScaledPicture.h"

#include <optional>
#include <vector>

// One folder of numbered PNG frames, drawn stretched over the component at a position 0..1 in
// the sequence and an opacity. A frame's number is the integer value of the last three
// characters of its name (knob_007.png is frame 7, a name without trailing digits frame 0);
// "spritesheet.png" is never a frame; of two files with the same number the one whose name
// sorts first is kept. A frame is decoded (through PictureLoader, straight to the size it shows
// at) when first shown, and kept at that size (ScaledPicture) until releaseFrames.
class PNGSequence : public juce::Component
{
private:
    std::optional<ScopedTimer> constructionTimer { std::in_place, "A PNG SEQUENCE" };

public:
    explicit PNGSequence (const juce::File& folder);
    ~PNGSequence() override;

    // Both take effect at the next paint.
    void setNormalizedFrame (float position) { normalizedFrame = position; }
    void setOpacity (float newOpacity) { opacity = newOpacity; }

    float getNormalizedFrame() const noexcept { return normalizedFrame; }
    float getOpacity() const noexcept { return opacity; }
    const std::vector<juce::File>& getFrameFiles() const noexcept { return frameFiles; }

    // The frame shown at a position: frame count x position, truncated and kept in range; a
    // position that is not a number shows the first frame. -1 without frames.
    int frameIndexFor (float position) const noexcept;

    void paint (juce::Graphics& g) override;

    // Lets go of every decoded frame (a sequence no longer shown).
    void releaseFrames();

private:
    std::vector<juce::File> frameFiles;
    std::vector<ScaledPicture> frames;
    float normalizedFrame = 0.0f;
    float opacity = 1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PNGSequence)
};
