#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "core/ModeUtils.h"
#include "core/ScopedTimer.h"
#include "toolkit/ModeChangeListener.h"
#include "toolkit/ScaledPicture.h"

#include <map>
#include <optional>

class ViewGlob;

// The picture of the view's current profile, stretched over its bounds. The pictures come from
// one folder, a PNG per profile named after the profile's display name ("FLANGE WARP.png").
// Only the shown profile's picture is decoded, when it is first painted, and held scaled to the
// size it shows at (ScaledPicture); a profile change lets it go. A profile without a usable
// picture shows the one of the lowest profile that has one.
class ModeSpecificImage : public juce::Component, public ModeChangeListener
{
private:
    std::optional<ScopedTimer> constructionTimer { std::in_place, "Mode Specific Image" };

public:
    ModeSpecificImage (juce::File folder, ViewGlob& viewGlob);
    ~ModeSpecificImage() override;

    void onModeChange (Mode newMode) override;
    void paint (juce::Graphics& g) override;

private:
    // The file shown for a profile, at most `width` x `height`: its own when it decodes, else the
    // lowest profile's that does.
    juce::Image loadFor (Mode mode, int width, int height) const;

    ViewGlob& viewGlob;
    std::map<Mode, juce::File> files;
    std::optional<Mode> pictureMode;
    ScaledPicture picture;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModeSpecificImage)
};
