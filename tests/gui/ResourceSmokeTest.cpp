/*
 * Checks the embedded resources. Every image listed in the shared store, and the top bar's own
 * images, must decode at their stated pixel size with a height that splits into whole frames.
 * Every SVG icon must draw something in black only, and the store must hold a valid image at every
 * index. A few decoded images and one adjusted background are saved as screenshots.
 */
#include "GuiTestSupport.h"
#include "SharedData.h"

#include "BinaryData.h"

namespace
{
// frames is the number of equal frames stacked vertically in a filmstrip image. height must be a
// whole multiple of it.
struct NamedImage
{
    const char* resourceName;
    int width, height, frames;
};

/** The embedded images outside the store: lock icons and the top bar's buttons (on = down). */
const NamedImage otherImages[] = {
    {"lock_png", 64, 64, 1},
    {"unlock_png", 64, 64, 1},
    {"prev_on_2x_png", 42, 24, 1},
    {"prev_off_2x_png", 42, 24, 1},
    {"next_on_2x_png", 42, 24, 1},
    {"next_off_2x_png", 42, 24, 1},
    {"save_on_2x_png", 62, 50, 1},
    {"save_off_2x_png", 62, 50, 1},
    {"delete_on_2x_png", 62, 50, 1},
    {"delete_off_2x_png", 62, 50, 1},
    {"random_on_2x_png", 62, 50, 1},
    {"random_off_2x_png", 62, 50, 1},
    {"bell_on_2x_png", 40, 40, 1},
    {"bell_off_2x_png", 40, 40, 1},
    {"more_on_2x_png", 40, 40, 1},
    {"more_off_2x_png", 40, 40, 1},
    {"bypass_on_2x_png", 40, 40, 1},
    {"bypass_off_2x_png", 40, 40, 1},
};

const char* const icons[] = {
    "corner_svg", "locksolid_svg", "unlocksolid_svg", "chevronleft_svg", "chevronright_svg",
    "zembrotlogo_svg", "discord_svg", "instagram_svg", "twitter_svg", "facebook_svg",
    "youtube_svg", "newspaper_svg", "download_svg", "mehblank_svg"};

// A name that is not embedded returns an invalid Image rather than null, so callers need only test
// isValid.
juce::Image decode (const char* name)
{
    int size = 0;
    const auto* data = BinaryData::getNamedResource (name, size);
    return data != nullptr ? juce::ImageFileFormat::loadFrom (data, (size_t) size) : juce::Image();
}

void expectDecodes (const NamedImage& named)
{
    SCOPED_TRACE (named.resourceName);
    const auto image = decode (named.resourceName);
    // Catches a missing resource and an undecodable one alike, and stops this image's checks
    // before reading sizes from an invalid image.
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), named.width);
    EXPECT_EQ (image.getHeight(), named.height);
    // Every entry in otherImages has one frame, so only the store's filmstrips can fail this
    // check.
    EXPECT_EQ (named.height % named.frames, 0) << "a filmstrip of " << named.frames << " frames";
}
} // namespace

TEST (Resources, EveryPanelImageDecodesAtItsStatedSizeAndWholeFrames)
{
    // Each entry of the store's own table is copied into a NamedImage, so both lists go through
    // the same checks.
    for (const auto& resource : SharedData::imageResources)
        expectDecodes ({resource.resourceName, resource.width, resource.height, resource.frames});

    for (const auto& named : otherImages)
        expectDecodes (named);
}

TEST (Resources, EveryIconIsAVectorInPureBlack)
{
    for (const auto* name : icons)
    {
        SCOPED_TRACE (name);
        int size = 0;
        const auto* data = BinaryData::getNamedResource (name, size);
        ASSERT_NE (data, nullptr);
        auto drawable = juce::Drawable::createFromImageData (data, (size_t) size);
        ASSERT_NE (drawable, nullptr);

        // Each icon is drawn centred within a 64 x 64 image at full opacity.
        const auto image = guitest::paintInto (64, 64, [&] (juce::Graphics& g)
                                               { drawable->drawWithin (g, {0.0f, 0.0f, 64.0f, 64.0f}, juce::RectanglePlacement::centred, 1.0f); });
        int inked = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
            {
                const auto pixel = image.getPixelAt (x, y);
                if (pixel.getAlpha() > 0)
                {
                    ++inked;
                    // A sum of 3 or less allows for rounding, so only near-black pixels pass.
                    // ASSERT ends the test at the first coloured pixel.
                    ASSERT_LE (pixel.getRed() + pixel.getGreen() + pixel.getBlue(), 3) << "black only, at " << x << "," << y;
                }
            }
        // More than 40 inked pixels out of 4096, so an icon that draws nothing or almost nothing
        // fails.
        EXPECT_GT (inked, 40) << "draws something";
    }
}

TEST (Resources, TheStoreHoldsEveryImageAndSavesAFewScreenshots)
{
    const auto images = SharedData::getSharedData()->getImages();

    // at(i) covers every slot of the set, and each failure is named by the matching entry of
    // imageResources.
    for (int i = 0; i < SharedData::ImageSet::numImages; ++i)
        EXPECT_TRUE (images->at (i).isValid()) << SharedData::imageResources[(size_t) i].resourceName;

    guitest::saveScreenshot (images->bgUi, "image-bg-ui");
    guitest::saveScreenshot (images->bgInside, "image-bg-inside");
    // Frame 64 of the 138-unit-high knob filmstrip starts at y = 64 × 138 = 8832.
    guitest::saveScreenshot (images->smallKnob.getClippedImage ({0, 64 * 138, 152, 138}), "image-small-knob-frame-64");
    guitest::saveScreenshot (images->oversample[4], "image-oversample-16x");
    // Saved to show the brightness 0.2 and contrast 0.3 adjustment on the UI background.
    guitest::saveScreenshot (SharedData::adjustBrightnessContrast (images->bgUi, 0.2f, 0.3f), "image-bg-ui-brighter");
}
