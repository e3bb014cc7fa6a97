#pragma once

#include <juce_graphics/juce_graphics.h>


namespace plain_preset_manager::gui::presets
{
// Pack pictures for the browser's cards and headers. The lists are rebuilt on every keystroke of
// a search, so each picture is decoded once, scaled once to at most `maxSide` pixels, and kept
// by path, file size and modification time; a changed file is decoded again. Pictures are read
// through PictureLoader: files over 16 MiB, or whose header declares more than 4096 x 4096 pixels
// or a format other than PNG and JPEG, are never handed to a decoder. Message thread only.
class PictureCache
{
public:
    enum class Outcome
    {
        picture,     // decoded (or from the cache)
        missing,     // no such file: callers show the default picture
        refused,     // too large to decode: callers show the default picture
        undecodable  // the decoder gave nothing: callers show no picture
    };

    struct Result
    {
        juce::Image image;
        Outcome outcome = Outcome::missing;
    };

    static Result load (const juce::File& file);

    // The pack picture, or the default picture when the file is missing or refused; invalid when
    // a file of an accepted size did not decode.
    static juce::Image packPicture (const juce::File& file);

    // The embedded default picture, decoded once.
    static juce::Image defaultPicture();

    // Decodes done so far, for checks that nothing is decoded twice.
    static int decodeCount();
    static void clear();

    static constexpr juce::int64 maxFileBytes = 16 * 1024 * 1024;
    static constexpr int maxDeclaredSide = 4096;
    static constexpr int maxSide = 400;
};
}
