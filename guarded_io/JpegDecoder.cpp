#include "guarded_io/JpegDecoder.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace
{
// Encoders write about ten scans for a progressive picture; libjpeg-turbo's own library refuses
// more than 500. Each scan passes over the whole picture, so a few thousand tiny scans cost
// minutes.
constexpr int maxScans = 100;

// libjpeg's error manager first, so libjpeg's pointer to it is a pointer to the whole.
struct Errors
{
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

[[noreturn]] void abandon (j_common_ptr info)
{
    std::longjmp (reinterpret_cast<Errors*> (info->err)->jump, 1);
}

// Warnings are about damaged entropy-coded data, which libjpeg replaces and goes on safely; the
// caller has already checked the markers around it.
void keepQuiet (j_common_ptr, int) {}
void printNothing (j_common_ptr) {}

void limitScans (j_common_ptr info)
{
    if (info->is_decompressor && reinterpret_cast<j_decompress_ptr> (info)->input_scan_number > maxScans)
        abandon (info);
}

// The steps around libjpeg's calls hold nothing that needs destroying: a longjmp out of libjpeg
// lands in them and they return at once. Their caller owns the picture, and
// jpeg_destroy_decompress frees everything libjpeg allocated.
bool create (jpeg_decompress_struct& info, Errors& errors, jpeg_progress_mgr& progress, const void* data, size_t size, int width, int height)
{
    if (setjmp (errors.jump) != 0)
        return false;

    jpeg_create_decompress (&info);
    info.progress = &progress;
    // The coefficients of a progressive picture are held whole: room for them at the largest
    // sampling factors, and no more.
    info.mem->max_memory_to_use = (long) ((juce::int64) width * height * 64 + (juce::int64 { 64 } << 20));
    jpeg_mem_src (&info, static_cast<const unsigned char*> (data), (unsigned long) size);
    return true;
}

bool start (jpeg_decompress_struct& info, Errors& errors, int width, int height)
{
    if (setjmp (errors.jump) != 0)
        return false;

    if (jpeg_read_header (&info, TRUE) != JPEG_HEADER_OK || (int) info.image_width != width || (int) info.image_height != height)
        return false;

    info.out_color_space = JCS_RGB;
    jpeg_start_decompress (&info);
    return (int) info.output_width == width && (int) info.output_height == height && info.output_components == 3;
}

bool readRows (jpeg_decompress_struct& info, Errors& errors, const juce::Image::BitmapData& pixels)
{
    if (setjmp (errors.jump) != 0)
        return false;

    auto row = (*info.mem->alloc_sarray) (reinterpret_cast<j_common_ptr> (&info), JPOOL_IMAGE, info.output_width * 3, 1);
    for (int y = 0; y < pixels.height; ++y)
    {
        if (jpeg_read_scanlines (&info, row, 1) != 1)
            return false;
        const auto* src = row[0];
        auto* dest = pixels.getLinePointer (y);
        for (int x = 0; x < pixels.width; ++x, src += 3, dest += pixels.pixelStride)
            reinterpret_cast<juce::PixelRGB*> (dest)->setARGB (0xff, src[0], src[1], src[2]);
    }
    jpeg_finish_decompress (&info);
    return true;
}
}

juce::Image JpegDecoder::decode (const void* data, size_t size, int width, int height)
{
    if (data == nullptr || size == 0 || width <= 0 || height <= 0)
        return {};

    jpeg_decompress_struct info {};
    Errors errors {};
    jpeg_std_error (&errors.manager);
    errors.manager.error_exit = abandon;
    errors.manager.emit_message = keepQuiet;
    errors.manager.output_message = printNothing;
    info.err = &errors.manager;
    jpeg_progress_mgr progress {};
    progress.progress_monitor = limitScans;

    bool decoded = false;
    juce::Image image;
    if (create (info, errors, progress, data, size, width, height) && start (info, errors, width, height))
    {
        image = juce::Image (juce::Image::RGB, width, height, false);
        image.getProperties()->set ("originalImageHadAlpha", false);
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
        decoded = ! image.hasAlphaChannel() && pixels.data != nullptr && readRows (info, errors, pixels);
    }
    jpeg_destroy_decompress (&info);
    return decoded ? image : juce::Image();
}
