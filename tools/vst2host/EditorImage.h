#pragma once

#include <cstdint>
#include <string>
#include <vector>

/** A picture of an editor window: 8-bit RGB, rows top to bottom, no padding. */
struct EditorImage
{
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;

    bool isEmpty() const noexcept { return width <= 0 || height <= 0; }

    /** 0xRRGGBB at (x, y); 0 outside the image. */
    uint32_t pixel (int x, int y) const noexcept;

    /** How many pixels are exactly this 0xRRGGBB colour. */
    int countPixelsOf (uint32_t colour) const;

    /** The part of the image inside the rectangle (clipped to the image). */
    EditorImage crop (int x, int y, int cropWidth, int cropHeight) const;

    /** Pixels where any channel differs by more than tolerance; every pixel when the sizes differ. */
    int countDifferentPixels (const EditorImage& other, int tolerance = 0) const;

    /** Writes an 8-bit RGB PNG. Returns false and fills error when the file cannot be written. */
    bool writePng (const std::string& path, std::string& error) const;
};
