#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "core/ModeUtils.h"
#include "core/ScopedTimer.h"
#include "toolkit/ModeChangeListener.h"

#include <map>
#include <optional>

class ViewGlob;

// The picture of the view's current profile, stretched over its bounds. The pictures come from
// one folder, a PNG per profile named after the profile's display name ("FLANGE WARP.png");
// they are decoded once, at construction. A profile without a picture shows the one of the
// lowest profile that has one.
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
    ViewGlob& viewGlob;
    std::map<Mode, juce::Image> images;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModeSpecificImage)
};
