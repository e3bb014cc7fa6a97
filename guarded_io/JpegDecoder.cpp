#include "guarded_io/JpegDecoder.h"

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include <jpeglib.h>

namespace
{
// Encoders write about ten scans for a progressive picture; libjpeg-turbo's own library refuses
// more than 500.
constexpr int maxScans = 100;

// Each scan is a pass over the blocks it covers, costing a fraction of a microsecond a block
// whatever the data (a flat picture's scans cost nearly as much as a detailed one's): a million
// blocks is about half a second. Scans past that are left unread, and the picture is shown from
// those read (refinements come last), unless they are within six passes over all its blocks:
// libjpeg's own progression is about five, so an encoder's picture is always read whole.
constexpr juce::int64 maxScanBlocks = 1'000'000;
constexpr juce::int64 passesAlwaysRead = 6;

// Every block of a Huffman-coded scan takes at least one bit, and the first scan of a picture's
// means covers every block of its sharpest component: data under half of that for the declared
// size is too little to fill it, whatever it pictures (a flat picture takes about six times it).
// Arithmetic coding can code a flat block in less, so there the check would refuse real pictures.
constexpr juce::uint64 pixelsPerEntropyByte = 1024;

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

// The blocks the scan whose header libjpeg has just read covers.
juce::int64 blocksOfScan (const jpeg_decompress_struct& info)
{
    juce::int64 blocks = 0;
    for (int i = 0; i < info.comps_in_scan && i < MAX_COMPS_IN_SCAN; ++i)
        if (const auto* component = info.cur_comp_info[i])
            blocks += (juce::int64) component->width_in_blocks * (juce::int64) component->height_in_blocks;
    return blocks;
}

// What libjpeg holds for the coefficients of a picture in several scans: each component's blocks,
// rounded up to whole MCUs, at 64 coefficients of two bytes each.
juce::int64 wholePictureBytes (const jpeg_decompress_struct& info)
{
    juce::int64 blocks = 0;
    for (int c = 0; c < info.num_components; ++c)
    {
        const auto& component = info.comp_info[c];
        const auto roundedUp = [] (juce::int64 n, juce::int64 multiple) { return (n + multiple - 1) / multiple * multiple; };
        blocks += roundedUp (component.width_in_blocks, component.h_samp_factor) * roundedUp (component.height_in_blocks, component.v_samp_factor);
    }
    return blocks * (juce::int64) sizeof (JBLOCK);
}

// The segments of a JPEG, each scan's header with its entropy-coded data, up to its end-of-image
// marker; nothing when they do not fit the data.
struct Segment
{
    size_t start, end;
    int marker;
    bool sharpestAcOnly; // a scan of coefficients past the means of full-resolution components only
};

struct Layout
{
    std::vector<Segment> segments;
    bool progressive = false, arithmetic = false;
    juce::uint64 entropyBytes = 0;
};

std::optional<Layout> layoutOf (const juce::uint8* b, size_t size)
{
    if (b == nullptr || size < 4 || b[0] != 0xff || b[1] != 0xd8)
        return std::nullopt;

    Layout layout;
    layout.segments.push_back ({ 0, 2, 0xd8, false });
    // Each component's id and sampling factors, from the frame.
    std::vector<std::array<int, 3>> components;
    int largestH = 0, largestV = 0;
    size_t pos = 2;
    while (pos + 2 <= size)
    {
        // A marker, after any fill bytes.
        const auto start = pos;
        auto next = pos + 1;
        while (next + 1 < size && b[next] == 0xff)
            ++next;
        if (b[start] != 0xff)
            return std::nullopt;
        const int marker = b[next];
        pos = next + 1;
        if (marker == 0xd9)
        {
            layout.segments.push_back ({ start, pos, marker, false });
            return layout;
        }
        if (marker == 0xd8 || marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7))
        {
            layout.segments.push_back ({ start, pos, marker, false });
            continue;
        }
        if (pos + 2 > size)
            return std::nullopt;
        const size_t length = ((size_t) b[pos] << 8) | b[pos + 1];
        if (length < 2 || length > size - pos)
            return std::nullopt;

        Segment segment { start, pos + length, marker, false };
        if (marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc)
        {
            layout.progressive = marker == 0xc2 || marker == 0xc6 || marker == 0xca || marker == 0xce;
            layout.arithmetic = marker >= 0xc9;
            const auto count = length >= 8 ? (size_t) b[pos + 7] : 0;
            for (size_t c = 0; c < count && 8 + 3 * c + 2 < length; ++c)
            {
                const auto* component = b + pos + 8 + 3 * c;
                components.push_back ({ component[0], component[1] >> 4, component[1] & 15 });
                largestH = juce::jmax (largestH, component[1] >> 4);
                largestV = juce::jmax (largestV, component[1] & 15);
            }
        }
        else if (marker == 0xda)
        {
            const auto count = length >= 3 ? (size_t) b[pos + 2] : 0;
            if (length < 6 + 2 * count)
                return std::nullopt;
            bool sharpestOnly = count > 0;
            for (size_t c = 0; c < count; ++c)
            {
                const int id = b[pos + 3 + 2 * c];
                const auto found = std::find_if (components.begin(), components.end(), [id] (const auto& k) { return k[0] == id; });
                sharpestOnly = sharpestOnly && found != components.end() && (*found)[1] == largestH && (*found)[2] == largestV;
            }
            segment.sharpestAcOnly = sharpestOnly && b[pos + 3 + 2 * count] != 0;

            // The entropy-coded data, up to the next marker other than a restart.
            auto end = pos + length;
            for (;;)
            {
                const auto* found = static_cast<const juce::uint8*> (std::memchr (b + end, 0xff, size - end));
                if (found == nullptr || found + 1 >= b + size)
                    return std::nullopt;
                end = (size_t) (found - b);
                const auto next = b[end + 1];
                if (next != 0x00 && (next < 0xd0 || next > 0xd7))
                    break;
                end += 2;
            }
            layout.entropyBytes += end - (pos + length);
            segment.end = end;
        }
        layout.segments.push_back (segment);
        pos = segment.end;
    }
    return std::nullopt;
}

// The picture without the scans an eighth-size decode does not use: of a full-resolution
// component it uses each block's mean alone; a component sampled at a half or less each way is
// transformed at two or more pixels a block, from its other coefficients too.
juce::MemoryBlock withMeansOfTheSharpest (const juce::uint8* b, const Layout& layout)
{
    juce::MemoryBlock kept;
    for (const auto& s : layout.segments)
        if (! s.sharpestAcOnly)
            kept.append (b + s.start, s.end - s.start);
    return kept;
}

// The steps around libjpeg's calls hold nothing that needs destroying: a longjmp out of libjpeg
// lands in them and they return at once. Their caller owns the picture, and
// jpeg_destroy_decompress frees everything libjpeg allocated.
bool create (jpeg_decompress_struct& info, Errors& errors, const void* data, size_t size, int width, int height)
{
    if (setjmp (errors.jump) != 0)
        return false;

    jpeg_create_decompress (&info);
    // The coefficients of a progressive picture are held whole: room for them at the largest
    // sampling factors, and no more.
    info.mem->max_memory_to_use = (long) ((juce::int64) width * height * 64 + (juce::int64 { 64 } << 20));
    jpeg_mem_src (&info, static_cast<const unsigned char*> (data), (unsigned long) size);
    return true;
}

bool start (jpeg_decompress_struct& info, Errors& errors, JpegDecoder::Work& work, int width, int height, int denominator)
{
    if (setjmp (errors.jump) != 0)
        return false;

    if (jpeg_read_header (&info, TRUE) != JPEG_HEADER_OK || (int) info.image_width != width || (int) info.image_height != height)
        return false;

    info.out_color_space = JCS_RGB;
    info.scale_num = 1;
    info.scale_denom = (unsigned int) denominator;
    // Smoothing guesses coefficients a progressive picture has not sent; every picture here is
    // read whole, or from its first scans only when it has more than its size is worth.
    info.do_block_smoothing = FALSE;
    const bool scans = jpeg_has_multiple_scans (&info) != FALSE;
    if (scans && (juce::int64) width * height > JpegDecoder::maxMultiScanPixels)
    {
        work.tooLarge = true;
        return false;
    }
    info.buffered_image = scans ? TRUE : FALSE;
    jpeg_calc_output_dimensions (&info);
    const auto expectedWidth = (width + denominator - 1) / denominator, expectedHeight = (height + denominator - 1) / denominator;
    if ((int) info.output_width != expectedWidth || (int) info.output_height != expectedHeight)
        return false;
    jpeg_start_decompress (&info);
    if (scans)
        work.wholePictureBytes = wholePictureBytes (info);
    work.scans = 1;
    work.scanBlocks = blocksOfScan (info);
    juce::int64 blocks = 0;
    for (int c = 0; c < info.num_components; ++c)
        blocks += (juce::int64) info.comp_info[c].width_in_blocks * (juce::int64) info.comp_info[c].height_in_blocks;
    const auto scanBlocksRead = juce::jmax (maxScanBlocks, blocks * passesAlwaysRead);

    if (scans)
    {
        // The scans are read up to the first that would go past the limits, which is left unread.
        int shown = 1;
        for (;;)
        {
            const auto read = jpeg_consume_input (&info);
            if (read == JPEG_REACHED_EOI || read == JPEG_SUSPENDED)
            {
                shown = info.input_scan_number;
                break;
            }
            if (read == JPEG_REACHED_SOS)
            {
                const auto scanBlocks = blocksOfScan (info);
                if (work.scans + 1 > maxScans || work.scanBlocks + scanBlocks > scanBlocksRead)
                {
                    shown = info.input_scan_number - 1;
                    break;
                }
                ++work.scans;
                work.scanBlocks += scanBlocks;
            }
        }
        jpeg_start_output (&info, shown);
    }
    return (int) info.output_width == expectedWidth && (int) info.output_height == expectedHeight && info.output_components == 3;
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
    if (info.buffered_image)
        jpeg_finish_output (&info);
    else
        jpeg_finish_decompress (&info);
    return true;
}

juce::Image decodeAt (const void* data, size_t size, int width, int height, int denominator, JpegDecoder::Work* workDone)
{
    if (data == nullptr || size == 0 || width <= 0 || height <= 0)
        return {};

    const auto* bytes = static_cast<const juce::uint8*> (data);
    const auto layout = layoutOf (bytes, size);
    if (! layout || (! layout->arithmetic && layout->entropyBytes * pixelsPerEntropyByte < (juce::uint64) width * (juce::uint64) height))
        return {};

    juce::MemoryBlock meansOnly;
    if (denominator == 8 && layout->progressive)
    {
        meansOnly = withMeansOfTheSharpest (bytes, *layout);
        data = meansOnly.getData();
        size = meansOnly.getSize();
    }

    jpeg_decompress_struct info {};
    Errors errors {};
    jpeg_std_error (&errors.manager);
    errors.manager.error_exit = abandon;
    errors.manager.emit_message = keepQuiet;
    errors.manager.output_message = printNothing;
    info.err = &errors.manager;
    JpegDecoder::Work work {};

    bool decoded = false;
    juce::Image image;
    if (create (info, errors, data, size, width, height) && start (info, errors, work, width, height, denominator))
    {
        image = juce::Image (juce::Image::RGB, (int) info.output_width, (int) info.output_height, false);
        image.getProperties()->set ("originalImageHadAlpha", false);
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
        decoded = ! image.hasAlphaChannel() && pixels.data != nullptr && readRows (info, errors, pixels);
        work.outputWidth = (int) info.output_width;
        work.outputHeight = (int) info.output_height;
    }
    jpeg_destroy_decompress (&info);
    if (workDone != nullptr)
        *workDone = work;
    return decoded ? image : juce::Image();
}
}

juce::Image JpegDecoder::decode (const void* data, size_t size, int width, int height, Work* work)
{
    return decodeAt (data, size, width, height, 1, work);
}

juce::Image JpegDecoder::decodeScaled (const void* data, size_t size, int width, int height, int targetWidth, int targetHeight, Work* work)
{
    int denominator = 8;
    while (denominator > 1 && ((width + denominator - 1) / denominator < targetWidth || (height + denominator - 1) / denominator < targetHeight))
        denominator /= 2;
    return decodeAt (data, size, width, height, denominator, work);
}
