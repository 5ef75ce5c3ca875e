/*
 * Holds one image store per process and hands it out through a weak pointer, so the store lives
 * only while some caller keeps a shared pointer to it. Readers take an immutable set through
 * getImages. startProcessing either runs a brightness/contrast pass at once or queues it for the
 * store's thread. The thread swaps each finished set in and posts the callbacks to the message
 * thread. The pixel rule uses a contrast factor and a brightness offset per colour channel,
 * applied through a 256-entry lookup table, with a per-pixel reference version alongside.
 */
#include "SharedData.h"

#include "BinaryData.h"

namespace
{
// How long the destructor waits for the thread to stop, in milliseconds.
constexpr int stopTimeoutMs = 10000;

juce::SpinLock holderLock;
// Weak, so the store is destroyed when its last user releases it. The next getSharedData call then
// builds a fresh store.
std::weak_ptr<SharedData> holder;

/** An embedded resource, or nullptr with size 0. */
const void* findResource (const char* name, int& size)
{
    // Cleared first so that a failed lookup reports size 0.
    size = 0;
    return BinaryData::getNamedResource (name, size);
}
} // namespace

// The entries must stay in the same order as the members listed in ImageSet::at, because both are
// indexed by the same position.
const std::array<SharedData::ImageResource, SharedData::ImageSet::numImages> SharedData::imageResources{{
    {"bg_ui_png", 960, 1190, 1},
    {"bg_inside_png", 960, 1190, 1},
    {"big_knob_png", 522, 5676, 11},
    {"big_bare_png", 106, 1166, 11},
    {"small_knob_png", 152, 17802, 129},
    {"medium_bare_png", 94, 11610, 129},
    {"small_bare_png", 76, 9288, 129},
    {"switch_on_png", 112, 60, 1},
    {"switch_off_png", 112, 60, 1},
    {"switch_up_png", 68, 94, 1},
    {"switch_down_png", 68, 94, 1},
    {"velkin_on_png", 400, 42, 1},
    {"velkin_off_png", 400, 42, 1},
    {"oversample_off_png", 36, 42, 1},
    {"oversample_on_png", 36, 42, 1},
    {"oversample_1_png", 158, 50, 1},
    {"oversample_2_png", 158, 50, 1},
    {"oversample_3_png", 158, 50, 1},
    {"oversample_4_png", 158, 50, 1},
    {"oversample_5_png", 158, 50, 1},
    {"label_png", 120, 43, 1},
    {"label2_png", 214, 43, 1},
}};

juce::Image& SharedData::ImageSet::at (int index)
{
    // The member order here defines what each index of imageResources refers to.
    juce::Image* const order[numImages] = {&bgUi, &bgInside, &bigKnob, &bigBare, &smallKnob, &mediumBare, &smallBare, &switchOn, &switchOff, &switchUp, &switchDown, &velkinOn, &velkinOff, &oversampleOff, &oversampleOn, &oversample[0], &oversample[1], &oversample[2], &oversample[3], &oversample[4], &label, &label2};
    jassert (juce::isPositiveAndBelow (index, numImages));
    // Debug builds assert on a bad index; release builds clamp it to 0 or 21.
    return *order[juce::jlimit (0, numImages - 1, index)];
}

// The thread is not started here; the first queued request starts it.
SharedData::SharedData()
    : juce::Thread ("QuavelGraphicUpdate")
{
}

SharedData::~SharedData()
{
    // The pass checks for this between images, so the wait is short.
    stopThread (stopTimeoutMs);
}

std::shared_ptr<SharedData> SharedData::getSharedData()
{
    // The lock stops two threads from each creating a store at the same moment.
    const juce::SpinLock::ScopedLockType lock (holderLock);

    if (auto living = holder.lock())
        return living;

    // Built with new because the constructor is private and make_shared cannot reach it.
    std::shared_ptr<SharedData> store (new SharedData());
    holder = store;
    return store;
}

std::shared_ptr<const SharedData::ImageSet> SharedData::getImages() const
{
    {
        // Fast path: once a set exists, only the short spin lock is taken.
        const juce::SpinLock::ScopedLockType lock (imagesLock);

        if (images != nullptr)
            return images;
    }

    // First use: decode under the pass lock, so a pass that is already building a set is
    // waited for instead of decoding twice.
    const juce::ScopedLock pass (passLock);
    {
        // Re-checked because a pass may have installed a set while this call waited for passLock.
        const juce::SpinLock::ScopedLockType lock (imagesLock);

        if (images != nullptr)
            return images;
    }

    // Decoding happens outside the spin lock. passLock still keeps any pass from running at the
    // same time.
    auto decoded = std::make_shared<const ImageSet> (loadSharedImages());
    const juce::SpinLock::ScopedLockType lock (imagesLock);
    images = std::move (decoded);
    return images;
}

float SharedData::getBrightness() const
{
    // Read under the same lock that swaps images, so the values always match the set currently
    // installed.
    const juce::SpinLock::ScopedLockType lock (imagesLock);
    return brightness;
}

float SharedData::getContrast() const
{
    const juce::SpinLock::ScopedLockType lock (imagesLock);
    return contrast;
}

SharedData::ImageSet SharedData::loadSharedImages()
{
    ImageSet set;

    // A resource that is missing or empty leaves its default, invalid image in the set.
    for (int i = 0; i < ImageSet::numImages; ++i)
    {
        int size = 0;
        if (const auto* data = findResource (imageResources[(size_t) i].resourceName, size); data != nullptr && size > 0)
            set.at (i) = juce::ImageCache::getFromMemory (data, size);
    }

    return set;
}

void SharedData::startProcessing (float newBrightness, float newContrast, std::function<void()> onDone, juce::Component* owner)
{
    // With no callback the pass runs on the caller's thread with canStop false, so it always
    // finishes before returning.
    if (!onDone)
    {
        runPass (newBrightness, newContrast, false);
        return;
    }

    {
        const juce::ScopedLock lock (requestLock);
        // hasOwner records whether an owner was given. Later, a null SafePointer means the owner
        // was deleted, not that there never was one.
        pending.push_back ({newBrightness, newContrast, std::move (onDone), owner, owner != nullptr});
    }

    // The thread stays alive between passes, waiting for the next request.
    if (!isThreadRunning())
        startThread (juce::Thread::Priority::normal);

    // Wakes the thread if it is blocked in wait.
    notify();
}

void SharedData::run()
{
    while (!threadShouldExit())
    {
        std::vector<Request> batch;
        {
            const juce::ScopedLock lock (requestLock);
            // Swapping the queue out lets new requests arrive while this batch is processed.
            batch.swap (pending);
        }

        if (batch.empty())
        {
            // Sleeps until notify is called or the thread is asked to stop.
            wait (-1);
            continue;
        }

        // Requests coalesce to the last values. A batch of (0.1, 0) then (0.2, 0.1) runs one pass
        // at (0.2, 0.1) and then calls both callbacks. A stopped pass returns without delivering,
        // so those callbacks never run.
        if (!runPass (batch.back().brightness, batch.back().contrast, true))
            return;

        deliver (batch);
    }
}

void SharedData::deliver (std::vector<Request>& done)
{
    for (auto& request : done)
    {
        // Only the SafePointer crosses to the message thread, where it is checked at the moment
        // the callback would run.
        juce::MessageManager::callAsync ([callback = std::move (request.onDone), owner = request.owner, hasOwner = request.hasOwner]
                                         {
                                             if (hasOwner && owner == nullptr)
                                                 return;

                                             callback(); });
    }
}

bool SharedData::runPass (float newBrightness, float newContrast, bool canStop)
{
    // Serialises passes with each other and with the first decode in getImages, including
    // synchronous passes from startProcessing.
    const juce::ScopedLock pass (passLock);
    std::shared_ptr<ImageSet> fresh;

    // Zero brightness and zero contrast mean the unadjusted images, taken straight from JUCE's
    // image cache.
    if (newBrightness == 0.0f && newContrast == 0.0f)
    {
        fresh = std::make_shared<ImageSet> (loadSharedImages());
    }
    else
    {
        // Each image is decoded privately and adjusted in place, so the pass holds one extra
        // set at most and leaves JUCE's image cache with the undecorated images only.
        fresh = std::make_shared<ImageSet>();

        for (int i = 0; i < ImageSet::numImages; ++i)
        {
            // Stopping is checked only between images, so the destructor waits for at most one
            // image.
            if (canStop && threadShouldExit())
                return false;

            int size = 0;
            if (const auto* data = findResource (imageResources[(size_t) i].resourceName, size); data != nullptr && size > 0)
            {
                // Decoded through ImageFileFormat rather than the image cache. Adjusting in place
                // therefore never alters cached images shared with other readers.
                auto image = juce::ImageFileFormat::loadFrom (data, (size_t) size);
                applyBrightnessContrast (image, newBrightness, newContrast);
                fresh->at (i) = std::move (image);
            }
        }
    }

    std::shared_ptr<const ImageSet> previous;
    {
        const juce::SpinLock::ScopedLockType lock (imagesLock);
        // The new set and its values are published together, so getBrightness and getContrast
        // never describe a different set.
        previous = std::exchange (images, std::move (fresh));
        brightness = newBrightness;
        contrast = newContrast;
    }
    return true; // previous is released here, outside the spin lock
}

namespace
{
/** For each alpha 1..254, the unpremultiplied value of each premultiplied channel, exactly as
    JUCE's PixelARGB::unpremultiply computes it (min (255, c * 255 / alpha)). */
using UnpremultiplyTable = std::array<std::array<std::uint8_t, 256>, 256>;

const UnpremultiplyTable& unpremultiplyTable()
{
    // Built once, on first use; C++ guarantees that a function-local static is initialised only
    // once even under concurrent first calls. Example: alpha 128 with c 64 gives 64 * 255 / 128 =
    // 127, and c 200 gives 398, limited to 255. Row 0 stays zero and is never read, because
    // adjustPixels handles alpha 0 on its own.
    static const UnpremultiplyTable table = []
    {
        UnpremultiplyTable t{};
        for (unsigned alpha = 1; alpha < 256; ++alpha)
            for (unsigned c = 0; c < 256; ++c)
                t[alpha][c] = (std::uint8_t) juce::jmin (255u, c * 255u / alpha);
        return t;
    }();
    return table;
}
} // namespace

float SharedData::contrastFactor (float contrast) noexcept
{
    // Contrast is scaled to -50..50 before the formula. Contrast 0 gives a factor of exactly 1.
    // Contrast 0.5 gives 305 * 259 / (209 * 255) ≈ 1.48, and -0.5 gives 205 * 259 / (309 * 255) ≈
    // 0.67.
    const float c = contrast * 100.0f;
    return ((c + 255.0f) * 259.0f) / ((259.0f - c) * 255.0f);
}

std::uint8_t SharedData::adjustChannel (int channel, float factor, float offset) noexcept
{
    // The contrast factor stretches the channel around mid-grey 128, then brightness is added.
    // Example: channel 200 with factor 1.48 and offset 64 gives 72 * 1.48 + 128 + 64 ≈ 298.6,
    // which is limited to 255.
    float v = ((float) channel - 128.0f) * factor + 128.0f;
    v = v + offset;

    // Written as a negated comparison so that NaN also gives 0.
    if (!(v > 0.0f))
        return 0;

    if (v > 255.0f)
        return 255;

    // Truncates toward zero, so 100.9 becomes 100.
    return (std::uint8_t) (int) v;
}

juce::Image SharedData::adjustBrightnessContrast (const juce::Image& source, float newBrightness, float newContrast)
{
    if (!source.isValid())
        return {};

    // A single-channel image holds only alpha, which the rule leaves alone.
    if (source.getFormat() == juce::Image::SingleChannel)
        return source.createCopy();

    // One pass from the source into a fresh image: cheaper than copying first and adjusting after.
    juce::Image result (source.getFormat(), source.getWidth(), source.getHeight(), false);
    // Every output pixel is written, which is why the result was created uncleared.
    const juce::Image::BitmapData from (source, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData to (result, juce::Image::BitmapData::writeOnly);
    adjustPixels (from, to, newBrightness, newContrast);
    return result;
}

void SharedData::applyBrightnessContrast (juce::Image& image, float newBrightness, float newContrast)
{
    if (!image.isValid() || image.getFormat() == juce::Image::SingleChannel)
        return;

    const juce::Image::BitmapData bitmap (image, juce::Image::BitmapData::readWrite);
    // The same bitmap is both source and target. Each pixel is read into a local before its slot
    // is written.
    adjustPixels (bitmap, bitmap, newBrightness, newContrast);
}

void SharedData::adjustPixels (const juce::Image::BitmapData& from, const juce::Image::BitmapData& to, float newBrightness, float newContrast)
{
    jassert (from.pixelFormat == to.pixelFormat && from.width == to.width && from.height == to.height);

    const float factor = contrastFactor (newContrast);
    // Brightness -0.5..0.5 becomes an offset of -64..64.
    const float offset = newBrightness * 128.0f;

    std::array<std::uint8_t, 256> table;
    // The rule depends only on the channel value, so 256 evaluations replace one evaluation per
    // pixel and channel.
    for (int v = 0; v < 256; ++v)
        table[(size_t) v] = adjustChannel (v, factor, offset);

    const int width = from.width;

    for (int y = 0; y < from.height; ++y)
    {
        if (from.pixelFormat == juce::Image::ARGB)
        {
            const auto* in = reinterpret_cast<const juce::PixelARGB*> (from.getLinePointer (y));
            auto* out = reinterpret_cast<juce::PixelARGB*> (to.getLinePointer (y));

            for (int x = 0; x < width; ++x)
            {
                const auto pixel = in[x];
                const auto alpha = pixel.getAlpha();

                // Opaque pixels need no premultiply round trip.
                if (alpha == 255)
                {
                    out[x].setARGB (255, table[pixel.getRed()], table[pixel.getGreen()], table[pixel.getBlue()]);
                }
                else if (alpha == 0)
                {
                    // Fully transparent pixels are written as zero whatever their colour, which
                    // also avoids dividing by a zero alpha.
                    out[x].setARGB (0, 0, 0, 0);
                }
                else
                {
                    // As getPixelColour and setPixelColour do: unpremultiply, map, premultiply again.
                    const auto& unpremultiply = unpremultiplyTable()[alpha];
                    // Rounded premultiply. Example: v 255 at alpha 128 gives (32640 + 127) >> 8 =
                    // 127.
                    const auto premultiply = [alpha] (std::uint8_t v)
                    { return (std::uint8_t) ((v * alpha + 0x7f) >> 8); };

                    out[x].setARGB (alpha,
                                    premultiply (table[unpremultiply[pixel.getRed()]]),
                                    premultiply (table[unpremultiply[pixel.getGreen()]]),
                                    premultiply (table[unpremultiply[pixel.getBlue()]]));
                }
            }
        }
        else
        {
            // Any non-ARGB format reaching here is treated as RGB; single-channel images were
            // already turned away by both callers.
            const auto* in = reinterpret_cast<const juce::PixelRGB*> (from.getLinePointer (y));
            auto* out = reinterpret_cast<juce::PixelRGB*> (to.getLinePointer (y));

            for (int x = 0; x < width; ++x)
            {
                const auto pixel = in[x];
                out[x].setARGB (255, table[pixel.getRed()], table[pixel.getGreen()], table[pixel.getBlue()]);
            }
        }
    }
}

juce::Image SharedData::adjustBrightnessContrastPerPixel (const juce::Image& source, float newBrightness, float newContrast)
{
    if (!source.isValid())
        return {};

    // The pixel loop runs on a copy, so the source stays untouched.
    auto copy = source.createCopy();
    applyBrightnessContrastPerPixel (copy, newBrightness, newContrast);
    return copy;
}

void SharedData::applyBrightnessContrastPerPixel (juce::Image& image, float newBrightness, float newContrast)
{
    const float factor = contrastFactor (newContrast);
    const float offset = newBrightness * 128.0f;

    for (int y = 0; y < image.getHeight(); ++y)
    {
        for (int x = 0; x < image.getWidth(); ++x)
        {
            // getPixelAt returns the colour unpremultiplied and setPixelAt premultiplies it again,
            // matching the table path's handling of partial alpha.
            const auto colour = image.getPixelAt (x, y);
            image.setPixelAt (x, y, juce::Colour (adjustChannel (colour.getRed(), factor, offset), adjustChannel (colour.getGreen(), factor, offset), adjustChannel (colour.getBlue(), factor, offset), colour.getAlpha()));
        }
    }
}
