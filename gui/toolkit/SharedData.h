#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

/**
    The process-wide store of the panel's 22 raster images, decoded once from the embedded
    PNGs and shared by every plug-in instance; it derives brightness- and contrast-adjusted
    sets on its own thread ("QuavelGraphicUpdate").

    Readers take a snapshot with getImages(): a complete set that no pass ever writes to. A pass
    builds a new set aside and swaps it in by pointer under a short lock, so a reader sees the
    old set or the new one, never half of each. Requests made while a pass runs are queued;
    queued requests are coalesced into one pass with the latest values, and every request's
    callback runs exactly once, on the message thread, after the pass that covers it.
*/
class SharedData : public juce::Thread
{
public:
    /** The 22 images in the store's order, at twice the panel's design size. */
    struct ImageSet
    {
        juce::Image bgUi, bgInside, bigKnob, bigBare, smallKnob, mediumBare, smallBare;
        juce::Image switchOn, switchOff, switchUp, switchDown, velkinOn, velkinOff;
        juce::Image oversampleOff, oversampleOn;
        std::array<juce::Image, 5> oversample;
        juce::Image label, label2;

        static constexpr int numImages = 22;

        /** The image at a position of the store's order, 0 to 21. */
        juce::Image& at (int index);
        const juce::Image& at (int index) const { return const_cast<ImageSet&> (*this).at (index); }
    };

    /** An embedded image of the set: its resource name, pixel size and filmstrip frames (1 for a still). */
    struct ImageResource
    {
        const char* resourceName;
        int width, height, frames;
    };

    /** The set's resources, in the store's order. The frame counts are those the widgets draw. */
    static const std::array<ImageResource, ImageSet::numImages> imageResources;

    /** Any thread: the living store, or a new one. A new store decodes its images on first
        use (getImages or a pass), so creating plug-in instances costs no image decoding. */
    static std::shared_ptr<SharedData> getSharedData();

    /** Stops a running pass between two images and waits for it; queued callbacks are dropped. */
    ~SharedData() override;

    /** Any thread: the current image set, decoded on the first call. It stays valid and
        unchanged while held. */
    std::shared_ptr<const ImageSet> getImages() const;

    /** Any thread: the brightness and contrast of the current image set. */
    float getBrightness() const;
    float getContrast() const;

    /**
        Derives the images for brightness and contrast (each kept within -0.5 .. 0.5 by the
        callers). With an empty callback the pass runs on the calling thread and is complete
        when this returns. Otherwise (message thread) the request is queued for the store's
        thread and onDone runs once on the message thread after its pass; with an owner it runs
        only while the owner still exists.
    */
    void startProcessing (float brightness, float contrast, std::function<void()> onDone, juce::Component* owner = nullptr);

    /** The undecorated images, from JUCE's image cache; a resource that does not decode stays invalid. */
    static ImageSet loadSharedImages();

    /** A copy of the source with the pixel rule applied; the source is untouched. Any thread. */
    static juce::Image adjustBrightnessContrast (const juce::Image& source, float brightness, float contrast);

    /** The pixel rule applied in place, through one 256-entry table for the colour channels. */
    static void applyBrightnessContrast (juce::Image& image, float brightness, float contrast);

    /** The straightforward form of adjustBrightnessContrast, one getPixelAt/setPixelAt per pixel:
        the reference for tests and the benchmark. */
    static juce::Image adjustBrightnessContrastPerPixel (const juce::Image& source, float brightness, float contrast);

    /** The straightforward loop in place. */
    static void applyBrightnessContrastPerPixel (juce::Image& image, float brightness, float contrast);

    /** The pixel rule for one unpremultiplied colour channel (single precision, as specified). */
    static std::uint8_t adjustChannel (int channel, float factor, float offset) noexcept;

    /** The contrast factor F of the rule, for a contrast of -0.5 .. 0.5. */
    static float contrastFactor (float contrast) noexcept;

private:
    struct Request
    {
        float brightness = 0.0f, contrast = 0.0f;
        std::function<void()> onDone;
        juce::Component::SafePointer<juce::Component> owner;
        bool hasOwner = false;
    };

    SharedData();

    void run() override;
    /** Builds a set for the values and swaps it in; false when asked to stop before the end. */
    bool runPass (float brightness, float contrast, bool canStop);
    static void deliver (std::vector<Request>& done);
    /** The table pass from one bitmap into another of the same size and format (or the same one). */
    static void adjustPixels (const juce::Image::BitmapData& from, const juce::Image::BitmapData& to, float brightness, float contrast);

    mutable juce::SpinLock imagesLock;
    mutable std::shared_ptr<const ImageSet> images;
    float brightness = 0.0f;
    float contrast = 0.0f;

    mutable juce::CriticalSection passLock;
    juce::CriticalSection requestLock;
    std::vector<Request> pending;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SharedData)
};
