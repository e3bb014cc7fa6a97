#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstddef>

// A JPEG decoded by libjpeg itself, under an error handler that abandons the decode the way
// libjpeg documents (a longjmp back to where it started). JUCE's handler returns into libjpeg
// after an error, which then writes past its fixed tables on a frame of more than ten blocks per
// MCU or a DAC segment naming tables that do not exist. The pixels come out as JUCE's JPEG
// reader gives them: an RGB image from libjpeg's RGB output.
//
// libjpeg's work is bounded by the declared size: a picture whose entropy-coded data is too
// little to code every block of its declared size is refused before decoding, and the scans of a
// progressive picture (each a pass over the blocks it covers) are read only up to a limit a little
// past what encoders write; a picture of more is shown from the scans read by then.
//
// A picture in several scans (progressive, or one component a scan) has every coefficient of the
// whole picture held at once and zeroed, whatever the output scale: 50 MB at 4096 x 4096, most of
// what such a picture costs when it is shown small. Such a picture larger than any the plug-in
// shows is refused before libjpeg sets anything up for it; a picture in one scan is decoded a few
// rows at a time and is not limited here.
class JpegDecoder
{
public:
    // The most pixels of a picture in several scans: a little over the largest interface
    // picture's design size of 3728 x 2194, 4096 x 2048 in all.
    static constexpr juce::int64 maxMultiScanPixels = juce::int64 { 1 } << 23;

    // What a decode cost libjpeg.
    struct Work
    {
        int scans = 0;                        // scans libjpeg read
        juce::int64 scanBlocks = 0;           // the blocks they cover, summed over the scans
        juce::int64 wholePictureBytes = 0;    // the coefficients libjpeg held for a picture in several scans
        bool tooLarge = false;                // refused, in several scans and over maxMultiScanPixels
        int outputWidth = 0, outputHeight = 0;
    };

    // The picture, or an invalid image on any error (CMYK and YCCK pictures among them, which
    // libjpeg cannot turn into RGB), or when the frame declares another size than the one the
    // caller has already checked.
    static juce::Image decode (const void* data, size_t size, int width, int height, Work* work = nullptr);

    // As decode(), at the smallest of its full size, a half, a quarter and an eighth that is at
    // least `targetWidth` x `targetHeight` (libjpeg scales as it transforms the blocks). At an
    // eighth only each full-resolution block's mean is used, so a progressive picture's scans of
    // their other coefficients are not read.
    static juce::Image decodeScaled (const void* data, size_t size, int width, int height, int targetWidth, int targetHeight,
                                     Work* work = nullptr);
};
