// Times the brightness/contrast pass of the image store: the straightforward per-pixel
// getPixelAt/setPixelAt loop against the table pass, side by side over the same images, and
// checks that both give the same bytes.
//
// Usage: build/tests/tools/benchmarks/quavel_bench_images [repeats, default 3]
// Uses the embedded panel images; an image that is not embedded is stood in for by seeded
// noise of its stated size, so the pixel count is always that of the full set.
#include "SharedData.h"

#include <cstdio>
#include <cstring>
#include <random>

namespace
{
juce::Image makeStandIn (int width, int height, std::mt19937& random)
{
    juce::Image image (juce::Image::ARGB, width, height, false);
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const auto alpha = (juce::uint8) ((random() & 7) == 0 ? random() : 255);
            auto& pixel = *reinterpret_cast<juce::PixelARGB*> (data.getPixelPointer (x, y));
            pixel.setARGB (alpha, (juce::uint8) random(), (juce::uint8) random(), (juce::uint8) random());
            pixel.premultiply();
        }

    return image;
}

bool sameBytes (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds() || a.getFormat() != b.getFormat())
        return false;

    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly), db (b, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < a.getHeight(); ++y)
        if (std::memcmp (da.getLinePointer (y), db.getLinePointer (y), (size_t) (a.getWidth() * da.pixelStride)) != 0)
            return false;

    return true;
}

template <typename Pass>
double bestSeconds (int repeats, Pass&& pass)
{
    double best = 1.0e30;
    for (int r = 0; r < repeats; ++r)
    {
        const auto start = juce::Time::getHighResolutionTicks();
        pass();
        best = juce::jmin (best, juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - start));
    }
    return best;
}
} // namespace

int main (int argc, char** argv)
{
    const int repeats = argc > 1 ? juce::jmax (1, std::atoi (argv[1])) : 3;
    juce::ScopedJuceInitialiser_GUI juce;

    std::mt19937 random (42);
    auto set = SharedData::loadSharedImages();
    std::vector<juce::Image> images;
    long long pixels = 0;
    int standIns = 0;

    for (int i = 0; i < SharedData::ImageSet::numImages; ++i)
    {
        const auto& resource = SharedData::imageResources[(size_t) i];
        auto image = set.at (i);

        if (!image.isValid())
        {
            image = makeStandIn (resource.width, resource.height, random);
            ++standIns;
        }

        pixels += (long long) image.getWidth() * image.getHeight();
        images.push_back (image);
    }

    const float brightness = 0.1f, contrast = 0.2f;
    std::vector<juce::Image> perPixel (images.size()), table (images.size());

    // In place on fresh copies, as the store's pass works on images it has just decoded; the
    // copies are made outside the timing, so both sides do the pixel work alone.
    const auto copyAll = [&] (std::vector<juce::Image>& copies)
    {
        for (size_t i = 0; i < images.size(); ++i)
            copies[i] = images[i].createCopy();
    };
    const auto timeInPlace = [&] (std::vector<juce::Image>& copies, auto&& apply)
    {
        double best = 1.0e30;
        for (int r = 0; r < repeats; ++r)
        {
            copyAll (copies);
            best = juce::jmin (best, bestSeconds (1, [&]
                                                  {
                                                      for (auto& image : copies)
                                                          apply (image, brightness, contrast); }));
        }
        return best;
    };

    const double perPixelSeconds = timeInPlace (perPixel, SharedData::applyBrightnessContrastPerPixel);
    const double tableSeconds = timeInPlace (table, SharedData::applyBrightnessContrast);

    // The copying forms, allocation included (fresh pages cost as much as the table work here).
    const double perPixelCopySeconds = bestSeconds (repeats, [&]
                                                    {
                                                        for (size_t i = 0; i < images.size(); ++i)
                                                            perPixel[i] = SharedData::adjustBrightnessContrastPerPixel (images[i], brightness, contrast); });
    const double tableCopySeconds = bestSeconds (repeats, [&]
                                                 {
                                                     for (size_t i = 0; i < images.size(); ++i)
                                                         table[i] = SharedData::adjustBrightnessContrast (images[i], brightness, contrast); });

    bool identical = true;
    for (size_t i = 0; i < images.size(); ++i)
        identical = identical && sameBytes (perPixel[i], table[i]);

    auto store = SharedData::getSharedData();
    const double passSeconds = bestSeconds (repeats, [&]
                                            { store->startProcessing (brightness, contrast, {}); });

    std::printf ("images: %d (%d stood in by noise), %lld pixels, brightness %.2f, contrast %.2f, best of %d\n",
                 (int) images.size(), standIns, pixels, brightness, contrast, repeats);
    std::printf ("in place:   per-pixel getPixelAt/setPixelAt %8.1f ms, table %8.1f ms, speed-up %6.1fx\n",
                 perPixelSeconds * 1000.0, tableSeconds * 1000.0, perPixelSeconds / tableSeconds);
    std::printf ("with copy:  per-pixel getPixelAt/setPixelAt %8.1f ms, table %8.1f ms, speed-up %6.1fx\n",
                 perPixelCopySeconds * 1000.0, tableCopySeconds * 1000.0, perPixelCopySeconds / tableCopySeconds);
    std::printf ("same output: %s\n", identical ? "yes" : "NO");
    std::printf ("store pass (decode + adjust): %8.1f ms\n", passSeconds * 1000.0);
    return identical ? 0 : 1;
}
