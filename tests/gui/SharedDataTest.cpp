/*
 * Tests the shared image store. It checks the brightness and contrast rule against a table of
 * exact results, and checks that the fast table pass matches a per-pixel reference byte for byte.
 * It also covers the store's lifetime, passes run on the caller's thread, and threaded passes
 * whose callbacks arrive on the message thread. getSharedData hands out one instance while any
 * reference lives and makes a new one after the last is dropped, so each test begins with whatever
 * store the earlier tests left.
 */
#include "GuiTestSupport.h"
#include "SharedData.h"

#include <random>

namespace
{
/** One opaque RGB pixel per (r, g, b) triple. */
juce::Image makeRgbRow (const std::vector<juce::PixelARGB>& pixels, juce::Image::PixelFormat format)
{
    // The image is built with cleared pixels, and each pixel is then written through a Colour.
    juce::Image image (format, (int) pixels.size(), 1, true);
    for (int x = 0; x < (int) pixels.size(); ++x)
        image.setPixelAt (x, 0, juce::Colour (pixels[(size_t) x]));
    return image;
}

/** A seeded image with every kind of pixel: opaque, transparent and every alpha between. */
juce::Image makeNoiseImage (juce::Image::PixelFormat format, int width, int height)
{
    // The fixed seed gives the same noise image on every run.
    std::mt19937 random (1234);
    std::uniform_int_distribution<int> byte (0, 255);
    juce::Image image (format, width, height, true);

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const int alphaChoice = byte (random);
            // 128 of 256 draws give opaque pixels, 12 give fully transparent ones, and the rest
            // draw a further random alpha.
            const auto alpha = (juce::uint8) (alphaChoice < 128 ? 255 : (alphaChoice < 140 ? 0 : byte (random)));
            image.setPixelAt (x, y, juce::Colour ((juce::uint8) byte (random), (juce::uint8) byte (random), (juce::uint8) byte (random), alpha));
        }

    return image;
}

testing::AssertionResult sameBytes (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds() || a.getFormat() != b.getFormat())
        return testing::AssertionFailure() << "size or format differ";

    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly), db (b, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < a.getHeight(); ++y)
        if (std::memcmp (da.getLinePointer (y), db.getLinePointer (y), (size_t) (a.getWidth() * da.pixelStride)) != 0)
            return testing::AssertionFailure() << "row " << y << " differs";

    return testing::AssertionSuccess();
}

bool hasImages()
{
    // The label image's validity is used as the sign that the embedded images could be loaded at
    // all.
    return SharedData::getSharedData()->getImages()->label.isValid();
}
} // namespace

TEST (SharedDataPixelRule, MatchesTheExampleTableExactly)
{
    struct Case
    {
        float brightness, contrast, factor;
        std::array<int, 5> results;
    };

    // Brightness 0.25 raises every input by 32, and 255 stays at 255. In every case with zero
    // brightness, 128 stays 128.
    const Case cases[] = {
        {0.0f, 0.0f, 1.0f, {0, 64, 128, 200, 255}},
        {0.25f, 0.0f, 1.0f, {32, 96, 160, 232, 255}},
        {0.0f, 0.3f, 1.2640637f, {0, 47, 128, 219, 255}},
        {0.0f, -0.3f, 0.7907592f, {26, 77, 128, 184, 228}},
        {0.1f, 0.2f, 1.1686767f, {0, 66, 140, 224, 255}},
        {-0.5f, 0.5f, 1.4822216f, {0, 0, 64, 170, 252}},
    };
    const std::array<int, 5> inputs{0, 64, 128, 200, 255};

    // Each pixel carries the inputs in a different channel order, so every channel is checked.
    std::vector<juce::PixelARGB> pixels;
    for (size_t i = 0; i < 5; ++i)
        pixels.emplace_back (255, (juce::uint8) inputs[i], (juce::uint8) inputs[(i + 1) % 5], (juce::uint8) inputs[(i + 2) % 5]);

    for (const auto format : {juce::Image::RGB, juce::Image::ARGB})
    {
        const auto source = makeRgbRow (pixels, format);

        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String ("brightness ") + juce::String (c.brightness) + " contrast " + juce::String (c.contrast) + (format == juce::Image::RGB ? " RGB" : " ARGB"));
            EXPECT_NEAR (SharedData::contrastFactor (c.contrast), c.factor, 1.0e-6f);

            // Both the table pass and the per-pixel reference must give exactly the table's
            // numbers.
            const auto table = SharedData::adjustBrightnessContrast (source, c.brightness, c.contrast);
            const auto reference = SharedData::adjustBrightnessContrastPerPixel (source, c.brightness, c.contrast);

            for (size_t i = 0; i < 5; ++i)
            {
                const auto colour = table.getPixelAt ((int) i, 0);
                EXPECT_EQ (colour.getRed(), c.results[i]);
                EXPECT_EQ (colour.getGreen(), c.results[(i + 1) % 5]);
                EXPECT_EQ (colour.getBlue(), c.results[(i + 2) % 5]);
                EXPECT_EQ (colour.getAlpha(), 255);
                EXPECT_EQ (reference.getPixelAt ((int) i, 0), colour);
            }

            // Red 64 is inputs[1], the value written into pixel 1, so the adjustment must return a
            // new image and leave its source unchanged.
            EXPECT_EQ (source.getPixelAt (1, 0).getRed(), 64) << "the source is untouched";
        }
    }
}

TEST (SharedDataPixelRule, KeepsTheAlphaOfASemiTransparentPixel)
{
    juce::Image image (juce::Image::ARGB, 1, 1, true);
    image.setPixelAt (0, 0, juce::Colour ((juce::uint8) 200, 100, 60, (juce::uint8) 128));

    const auto adjusted = SharedData::adjustBrightnessContrast (image, 0.25f, 0.0f);
    const auto colour = adjusted.getPixelAt (0, 0);
    // Read back after storing, so the expected values already carry the rounding from
    // premultiplied storage.
    const auto before = image.getPixelAt (0, 0); // as stored, after premultiplying

    EXPECT_EQ (colour.getAlpha(), 128);
    // The expected gain is 32, as in the example table, with a tolerance of 2 for rounding at half
    // alpha.
    EXPECT_NEAR (colour.getRed(), before.getRed() + 32, 2);
    EXPECT_NEAR (colour.getGreen(), before.getGreen() + 32, 2);
    EXPECT_NEAR (colour.getBlue(), before.getBlue() + 32, 2);
    EXPECT_EQ (colour, SharedData::adjustBrightnessContrastPerPixel (image, 0.25f, 0.0f).getPixelAt (0, 0));
}

TEST (SharedDataPixelRule, TablePassEqualsThePerPixelLoopByteForByte)
{
    const std::pair<float, float> settings[] = {{0.25f, 0.0f}, {-0.5f, 0.5f}, {0.1f, -0.3f}, {0.5f, 0.5f}};

    for (const auto format : {juce::Image::ARGB, juce::Image::RGB})
    {
        // 61 x 47 is an odd size, and the noise includes every kind of alpha, so edge rows and
        // partly transparent pixels are both covered.
        const auto source = makeNoiseImage (format, 61, 47);

        for (const auto& [brightness, contrast] : settings)
        {
            SCOPED_TRACE (juce::String (brightness) + " / " + juce::String (contrast));
            EXPECT_TRUE (sameBytes (SharedData::adjustBrightnessContrast (source, brightness, contrast),
                                    SharedData::adjustBrightnessContrastPerPixel (source, brightness, contrast)));
        }
    }

    // An invalid input must come back invalid rather than being turned into an empty valid image.
    EXPECT_FALSE (SharedData::adjustBrightnessContrast (juce::Image(), 0.2f, 0.2f).isValid()) << "invalid stays invalid";
}

TEST (SharedData, TwoInstancesShareOneStoreAndOneDecode)
{
    auto first = SharedData::getSharedData();
    auto second = SharedData::getSharedData();

    EXPECT_EQ (first, second);
    EXPECT_EQ (first->getImages(), second->getImages());
    EXPECT_EQ (first->getThreadName(), juce::String ("QuavelGraphicUpdate"));
    // Getting the store must not start its worker thread. Only a pass may start it.
    EXPECT_FALSE (first->isThreadRunning()) << "obtaining the store starts no thread";

    const std::weak_ptr<SharedData> old = first;
    first.reset();
    // The weak pointer shows the store lives as long as any shared reference does, and dies with
    // the last one.
    EXPECT_FALSE (old.expired()) << "the second instance keeps it alive";
    second.reset();
    EXPECT_TRUE (old.expired()) << "the last instance destroys it";

    auto fresh = SharedData::getSharedData();
    // A store made after the last one died loads a new image set.
    EXPECT_NE (fresh->getImages(), nullptr);
}

TEST (SharedData, PassWithoutCallbackIsCompleteWhenTheCallReturns)
{
    auto store = SharedData::getSharedData();
    const auto before = store->getImages();

    // An empty callback asks for a pass run on this thread, so the new set is already in place
    // when the call returns.
    store->startProcessing (0.25f, 0.0f, {});
    const auto after = store->getImages();

    EXPECT_NE (after, before) << "a new set was swapped in";
    EXPECT_EQ (store->getBrightness(), 0.25f);
    EXPECT_FALSE (store->isThreadRunning());

    if (after->label.isValid())
    {
        // The reference is built from freshly loaded, unadjusted images. The pass is expected to
        // start from the originals.
        const auto reference = SharedData::adjustBrightnessContrastPerPixel (SharedData::loadSharedImages().label, 0.25f, 0.0f);
        EXPECT_TRUE (sameBytes (after->label, reference));
    }

    for (int i = 0; i < SharedData::ImageSet::numImages; ++i)
        EXPECT_EQ (before->at (i).isValid(), after->at (i).isValid()) << SharedData::imageResources[(size_t) i].resourceName;

    // Going back to 0 and 0 must give the unadjusted bytes. If passes stacked, the earlier 0.25
    // brightness would still show.
    store->startProcessing (0.0f, 0.0f, {});

    if (store->getImages()->label.isValid())
    {
        EXPECT_TRUE (sameBytes (store->getImages()->label, SharedData::loadSharedImages().label)) << "back to the undecorated image";
    }
}

TEST (SharedDataThread, CallsBackOnceOnTheMessageThreadAfterAThreadedPass)
{
    auto store = SharedData::getSharedData();
    int calls = 0;
    bool onMessageThread = false;

    store->startProcessing (0.0f, 0.3f, [&]
                            {
                                ++calls;
                                onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread(); });

    ASSERT_TRUE (guitest::pumpUntil ([&]
                                     { return calls > 0; },
                                     20000));
    // Pumps a little longer, so a second, wrong call would still arrive before the count is
    // checked.
    guitest::pumpFor (50);
    EXPECT_EQ (calls, 1);
    EXPECT_TRUE (onMessageThread);
    EXPECT_EQ (store->getContrast(), 0.3f);
}

TEST (SharedDataThread, OverlappingRequestsEachCallBackExactlyOnce)
{
    auto store = SharedData::getSharedData();
    int first = 0, second = 0, third = 0;

    store->startProcessing (0.1f, 0.0f, [&]
                            { ++first; });
    store->startProcessing (0.2f, 0.1f, [&]
                            { ++second; });
    // Three requests made back to back, each with its own callback.
    store->startProcessing (-0.2f, 0.4f, [&]
                            { ++third; });

    ASSERT_TRUE (guitest::pumpUntil ([&]
                                     { return first > 0 && second > 0 && third > 0; },
                                     30000));
    guitest::pumpFor (100);

    EXPECT_EQ (first, 1);
    EXPECT_EQ (second, 1);
    EXPECT_EQ (third, 1);
    // Each callback fires once, but only the last request's settings stay in the store.
    EXPECT_EQ (store->getBrightness(), -0.2f) << "the latest request wins";
    EXPECT_EQ (store->getContrast(), 0.4f);
}

TEST (SharedDataThread, DestroyingTheOwnerDuringAPassSkipsItsCallback)
{
    auto store = SharedData::getSharedData();
    auto window = std::make_unique<juce::Component>();
    int windowCalls = 0, otherCalls = 0;

    store->startProcessing (
        0.3f, 0.2f, [&]
        { ++windowCalls; },
        window.get());
    window.reset();
    // A second request whose callback marks when the store has caught up. After that, the deleted
    // window's callback can no longer arrive unnoticed.
    store->startProcessing (0.3f, 0.2f, [&]
                            { ++otherCalls; });

    ASSERT_TRUE (guitest::pumpUntil ([&]
                                     { return otherCalls > 0; },
                                     30000));
    guitest::pumpFor (50);
    EXPECT_EQ (windowCalls, 0);
}

TEST (SharedDataThread, DestroyingTheStoreDuringAPassNeitherCrashesNorHangs)
{
    int calls = 0;
    {
        auto store = SharedData::getSharedData();
        store->startProcessing (0.4f, -0.4f, [&]
                                { ++calls; });

        // When images exist, this waits up to a second for the worker thread to start, so the
        // destructor meets a pass in progress.
        if (hasImages())
            guitest::pumpUntil ([&]
                                { return store->isThreadRunning(); },
                                1000);
    } // the last reference goes: the destructor stops the pass between two images

    guitest::pumpFor (100);
    // The callback may have run once before the store was destroyed, or been skipped, but never
    // more than once.
    EXPECT_LE (calls, 1);

    auto next = SharedData::getSharedData();
    // Brightness back at 0 shows the old store, with its 0.4 brightness, is gone.
    EXPECT_EQ (next->getBrightness(), 0.0f) << "a fresh store";
}
