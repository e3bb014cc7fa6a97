#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>
#include <vector>

// Pictures written by libjpeg itself, in the forms the picture readers meet: shared by the
// decoders' tests and the tool that measures what the costliest pictures cost.
namespace testpictures
{
// A sample of a test pattern, different in every channel, row and column.
inline juce::uint8 patternAt (int x, int y, int channel, int seed)
{
    return (juce::uint8) ((x * 37 + y * 91 + channel * 53 + seed * 17 + ((x * y) >> 2)) & 0xff);
}

struct JpegRecipe
{
    enum class Content
    {
        pattern, // patternAt
        flat,    // one colour, coded with tables made for it: the least data a picture takes
        noisy    // a gradient under noise: about as much data as a photograph at the same quality
    };

    J_COLOR_SPACE space = JCS_RGB;
    int lumaH = 2, lumaV = 2;
    bool progressive = false; // libjpeg's own progression, unless the bands below are set
    int restartRows = 0;
    int width = 37, height = 21;
    Content content = Content::pattern;
    int quality = 85;
    // A progressive picture of its means' scan (and of each chroma component's other
    // coefficients in one scan), then luma's other coefficients in this many bands, all but
    // their lowest bit when refinement bands follow, then that bit in this many bands.
    int lumaBands = 0, refinementBands = 0;
};

inline juce::MemoryBlock writtenJpeg (const JpegRecipe& recipe)
{
    jpeg_compress_struct info {};
    jpeg_error_mgr errors {};
    info.err = jpeg_std_error (&errors);
    jpeg_create_compress (&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest (&info, &buffer, &size);
    info.image_width = (JDIMENSION) recipe.width;
    info.image_height = (JDIMENSION) recipe.height;
    info.input_components = recipe.space == JCS_GRAYSCALE ? 1 : recipe.space == JCS_CMYK ? 4 : 3;
    info.in_color_space = recipe.space;
    jpeg_set_defaults (&info);
    jpeg_set_quality (&info, recipe.quality, TRUE);
    if (recipe.space == JCS_RGB)
    {
        info.comp_info[0].h_samp_factor = recipe.lumaH;
        info.comp_info[0].v_samp_factor = recipe.lumaV;
    }
    if (recipe.progressive)
        jpeg_simple_progression (&info);
    std::vector<jpeg_scan_info> script;
    if (recipe.lumaBands > 0)
    {
        if (info.input_components == 3)
        {
            script.push_back ({ 3, { 0, 1, 2 }, 0, 0, 0, 0 });
            script.push_back ({ 1, { 1 }, 1, 63, 0, 0 });
            script.push_back ({ 1, { 2 }, 1, 63, 0, 0 });
        }
        else
        {
            script.push_back ({ 1, { 0 }, 0, 0, 0, 0 });
        }
        const auto bands = [&script] (int count, int high, int low)
        {
            for (int band = 0; band < count; ++band)
                script.push_back ({ 1, { 0 }, 1 + band * 63 / count, (band + 1) * 63 / count, high, low });
        };
        bands (recipe.lumaBands, 0, recipe.refinementBands > 0 ? 1 : 0);
        bands (recipe.refinementBands, 1, 0);
        info.scan_info = script.data();
        info.num_scans = (int) script.size();
    }
    const bool flat = recipe.content == JpegRecipe::Content::flat;
    info.optimize_coding = flat ? TRUE : FALSE;
    info.restart_in_rows = recipe.restartRows;
    jpeg_start_compress (&info, TRUE);
    std::vector<JSAMPLE> row ((size_t) recipe.width * (size_t) info.input_components);
    juce::uint32 noise = 12345;
    while (info.next_scanline < info.image_height)
    {
        const int y = (int) info.next_scanline;
        for (int x = 0; x < recipe.width; ++x)
            for (int c = 0; c < info.input_components; ++c)
            {
                auto& sample = row[(size_t) (x * info.input_components + c)];
                if (recipe.content == JpegRecipe::Content::noisy)
                {
                    noise = noise * 1103515245u + 12345u;
                    sample = (JSAMPLE) (((x * 3 + y * 5 + c * 40) & 255) ^ ((noise >> 16) & 15));
                }
                else
                {
                    sample = flat ? (JSAMPLE) (90 + 40 * c) : patternAt (x, y, c, 2);
                }
            }
        auto* rowPointer = row.data();
        jpeg_write_scanlines (&info, &rowPointer, 1);
    }
    jpeg_finish_compress (&info);
    jpeg_destroy_compress (&info);
    juce::MemoryBlock block (buffer, size);
    std::free (buffer);
    return block;
}
}
