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
            files[*mode] = file;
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

juce::Image ModeSpecificImage::loadFor (Mode mode, int width, int height) const
{
    // A user may replace these files: a broken or absurd one gives no picture.
    if (const auto found = files.find (mode); found != files.end())
        if (auto image = MyAssets::loadDiskImageWithin (found->second, width, height); image.isValid())
            return image;

    for (const auto& [fallbackMode, file] : files)
        if (auto image = MyAssets::loadDiskImageWithin (file, width, height); image.isValid())
            return image;

    return {};
}

void ModeSpecificImage::paint (juce::Graphics& g)
{
    if (files.empty())
        return;

    const auto mode = viewGlob.currentMode;
    if (pictureMode != mode)
    {
        pictureMode = mode;
        picture.setLoader (ScaledPicture::SizedLoader ([this, mode] (int width, int height) { return loadFor (mode, width, height); }));
    }

    picture.draw (g, getLocalBounds().toFloat(), 1.0f, juce::Graphics::mediumResamplingQuality);
}
