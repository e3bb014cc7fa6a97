#include "toolkit/ModeSpecificImage.h"

#include "core/MyLogger.h"
#include "toolkit/FolderListing.h"
#include "toolkit/ViewGlob.h"

namespace
{
// Only a profile's own display name counts: any other name would fall back to the first
// profile and could replace its picture, depending on the order the folder lists its files in.
std::optional<Mode> modeNamed (const juce::String& name)
{
    for (const auto& entry : ModeUtils::modes())
        if (entry.name == name)
            return entry.mode;

    return std::nullopt;
}
} // namespace

ModeSpecificImage::ModeSpecificImage (juce::File folder, ViewGlob& viewGlobToUse) : viewGlob (viewGlobToUse)
{
    for (const auto& file : FolderListing::filesByName (folder, "*"))
    {
        if (file.getFileExtension() != ".png")
            continue;

        if (const auto mode = modeNamed (file.getFileNameWithoutExtension()))
        {
            // A user may replace these files: a broken or absurd one gives no picture.
            auto image = MyAssets::loadDiskImage (file);
            if (image.isValid())
                images[*mode] = image;
        }
    }

    setInterceptsMouseClicks (false, false);
    viewGlob.addModeChangeListener (this);
    MyLogger::write ("-- mode specific image created");
    constructionTimer.reset();
}

ModeSpecificImage::~ModeSpecificImage()
{
    viewGlob.removeModeChangeListener (this);
}

void ModeSpecificImage::onModeChange (Mode)
{
    repaint();
}

void ModeSpecificImage::paint (juce::Graphics& g)
{
    if (images.empty())
        return;

    const auto found = images.find (viewGlob.currentMode);
    const auto& image = found != images.end() ? found->second : images.begin()->second;

    g.drawImage (image, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
}
