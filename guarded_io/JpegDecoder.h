#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstddef>

// A JPEG decoded by libjpeg itself, under an error handler that abandons the decode the way
// libjpeg documents (a longjmp back to where it started). JUCE's handler returns into libjpeg
// after an error, which then writes past its fixed tables on a frame of more than ten blocks per
// MCU or a DAC segment naming tables that do not exist. A progressive picture of more scans than
// any encoder writes is refused before it costs minutes. The pixels come out as JUCE's JPEG
// reader gives them: an RGB image from libjpeg's RGB output.
class JpegDecoder
{
public:
    // The picture, or an invalid image on any error (CMYK and YCCK pictures among them, which
    // libjpeg cannot turn into RGB), or when the frame declares another size than the one the
    // caller has already checked.
    static juce::Image decode (const void* data, size_t size, int width, int height);
};
