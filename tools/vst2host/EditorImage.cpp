/*
 * Reads, crops, compares and saves a picture held as packed 8-bit RGB bytes, three per pixel, with
 * rows stored top to bottom. Pixel lookups, counting and cropping all turn an (x, y) point into a
 * byte offset in that buffer. writePng builds a PNG file in memory and writes it in one go. It
 * prefixes each row with a filter byte, compresses the rows with zlib, and wraps the header, data
 * and end marker in chunks whose CRCs zlib computes.
 */
#include "EditorImage.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace
{
// Writes the most significant byte first, as PNG stores its integers, so 0x01020304 becomes 01 02
// 03 04.
void appendBigEndian (std::vector<uint8_t>& bytes, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back (static_cast<uint8_t> (value >> shift));
}

// A chunk is a four-byte length counting the data alone, the four type letters (the array's
// terminator is left out), the data, then a CRC-32.
void appendChunk (std::vector<uint8_t>& file, const char (&type)[5], const std::vector<uint8_t>& data)
{
    appendBigEndian (file, static_cast<uint32_t> (data.size()));
    const size_t typeStart = file.size();
    file.insert (file.end(), type, type + 4);
    file.insert (file.end(), data.begin(), data.end());
    // The CRC covers the type and the data, not the length.
    const auto crc = crc32 (crc32 (0, nullptr, 0), file.data() + typeStart, static_cast<uInt> (file.size() - typeStart));
    appendBigEndian (file, static_cast<uint32_t> (crc));
}
} // namespace

uint32_t EditorImage::pixel (int x, int y) const noexcept
{
    if (x < 0 || y < 0 || x >= width || y >= height)
        return 0;

    // Rows are packed with no padding, so at width 4 the point (2, 1) starts at byte (1 * 4 + 2) *
    // 3 = 18.
    const auto* p = rgb.data() + (static_cast<size_t> (y) * static_cast<size_t> (width) + static_cast<size_t> (x)) * 3;
    return (uint32_t (p[0]) << 16) | (uint32_t (p[1]) << 8) | uint32_t (p[2]);
}

// Goes through pixel() for every point, so it compares whole 0xRRGGBB values with no tolerance.
int EditorImage::countPixelsOf (uint32_t colour) const
{
    int count = 0;

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            count += pixel (x, y) == colour ? 1 : 0;

    return count;
}

EditorImage EditorImage::crop (int x, int y, int cropWidth, int cropHeight) const
{
    // Clipping example: for a 100 x 50 image, crop (90, -10, 20, 30) gives left 90 and top 0, a
    // width of clamp (110, 90, 100) - 90 = 10 and a height of clamp (20, 0, 50) - 0 = 20.
    const int left = std::clamp (x, 0, std::max (width, 0)), top = std::clamp (y, 0, std::max (height, 0));
    EditorImage part;
    // The lower bound of each clamp is left or top, so a negative or off-image rectangle yields a
    // size of 0 rather than a negative one.
    part.width = std::clamp (x + cropWidth, left, std::max (width, 0)) - left;
    part.height = std::clamp (y + cropHeight, top, std::max (height, 0)) - top;
    part.rgb.reserve (static_cast<size_t> (part.width) * static_cast<size_t> (part.height) * 3);

    for (int row = top; row < top + part.height; ++row)
    {
        const auto* start = rgb.data() + (static_cast<size_t> (row) * static_cast<size_t> (width) + static_cast<size_t> (left)) * 3;
        part.rgb.insert (part.rgb.end(), start, start + static_cast<size_t> (part.width) * 3);
    }

    return part;
}

int EditorImage::countDifferentPixels (const EditorImage& other, int tolerance) const
{
    // With different sizes there is no pixel-by-pixel pairing, so the larger of the two areas
    // counts as the difference.
    if (width != other.width || height != other.height || rgb.size() != other.rgb.size())
        return std::max (width * height, other.width * other.height);

    int count = 0;

    // A pixel differs when any channel is further apart than tolerance. With tolerance 8, 100
    // against 108 matches and 100 against 109 differs.
    for (size_t i = 0; i + 2 < rgb.size(); i += 3)
    {
        bool differs = false;

        for (size_t channel = 0; channel < 3; ++channel)
            differs = differs || std::abs (int (rgb[i + channel]) - int (other.rgb[i + channel])) > tolerance;

        count += differs ? 1 : 0;
    }

    return count;
}

bool EditorImage::writePng (const std::string& path, std::string& error) const
{
    // Rejects an rgb buffer whose length does not match width x height x 3, since the row copy
    // below reads exactly that many bytes.
    if (isEmpty() || rgb.size() != static_cast<size_t> (width) * static_cast<size_t> (height) * 3)
    {
        error = "no image to write to " + path;
        return false;
    }

    // Each row starts with its filter type, 0 (none).
    const size_t rowBytes = static_cast<size_t> (width) * 3;
    std::vector<uint8_t> raw;
    raw.reserve ((rowBytes + 1) * static_cast<size_t> (height));

    for (int y = 0; y < height; ++y)
    {
        raw.push_back (0);
        const auto* row = rgb.data() + static_cast<size_t> (y) * rowBytes;
        raw.insert (raw.end(), row, row + rowBytes);
    }

    // compressBound gives the worst-case output size. compress2 at level 6 then lowers
    // compressedSize to the bytes it actually wrote, and the vector is cut to that length below.
    uLongf compressedSize = compressBound (static_cast<uLong> (raw.size()));
    std::vector<uint8_t> compressed (compressedSize);

    if (compress2 (compressed.data(), &compressedSize, raw.data(), static_cast<uLong> (raw.size()), 6) != Z_OK)
    {
        error = "zlib could not compress the image for " + path;
        return false;
    }

    compressed.resize (compressedSize);

    std::vector<uint8_t> header;
    appendBigEndian (header, static_cast<uint32_t> (width));
    appendBigEndian (header, static_cast<uint32_t> (height));
    // Bit depth 8, colour type 2 (RGB), default compression, filtering and no interlace.
    header.insert (header.end(), {8, 2, 0, 0, 0});

    // The fixed eight-byte signature that every PNG file begins with.
    std::vector<uint8_t> file{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    appendChunk (file, "IHDR", header);
    appendChunk (file, "IDAT", compressed);
    appendChunk (file, "IEND", {});

    // The deleter closes the file on the early error returns.
    std::unique_ptr<FILE, int (*) (FILE*)> out (std::fopen (path.c_str(), "wb"), &std::fclose);

    if (out == nullptr || std::fwrite (file.data(), 1, file.size(), out.get()) != file.size())
    {
        error = "cannot write " + path + ": " + std::strerror (errno);
        return false;
    }

    // release() hands the FILE over so the deleter does not close it a second time. The result of
    // fclose is checked because buffered bytes may reach the disk only at close.
    if (std::fclose (out.release()) != 0)
    {
        error = "cannot finish writing " + path + ": " + std::strerror (errno);
        return false;
    }

    return true;
}
