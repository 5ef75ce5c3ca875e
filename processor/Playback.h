#pragma once

#include "FadeRamp.h"
#include "LinearSmoother.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>

namespace tavrin
{
/**
    Plays one recording in a loop into the audio path, sample by sample, at any rate.

    The recording is decoded whole into memory on the loader thread "FilePlaybackThread";
    the audio thread then reads it with linear interpolation. The decoded buffer and its
    facts are handed over through the release/acquire flag loadFinished: the audio thread
    touches them only after it has seen that flag. prepare() and setGain() run where the
    host prepares (never concurrently with renderSample); renderSample() on the audio thread.
*/
class Playback : public juce::Thread
{
public:
    Playback();
    ~Playback() override;

    /** Message thread, before requestStart(): takes ownership of the reader to decode. */
    void setReader (juce::AudioFormatReader* newReader);

    /** Message thread: asks for the recording to be (re)loaded and looped; starts the loader. */
    void requestStart();

    /** Audio thread: adds the recording's next sample to left and right. */
    void renderSample (float& left, float& right) noexcept;

    /** Audio thread: renderSample() on each of numSamples stereo samples in turn. */
    void renderBlock (float* left, float* right, int numSamples) noexcept;

    /** Re-times the smoothers and the read increment for a new processor rate. */
    void prepare (double rate) noexcept;

    /** Sets the gain's target; immediately jumps without a ramp. Audio or prepare thread. */
    void setGain (float newGain, bool immediately) noexcept;

    /** Whether a decoded recording is playing (audio thread's view). */
    bool isPlaying() const noexcept { return playing; }

    /** Samples per channel and rate of the recording, valid once playing. */
    int getLength() const noexcept { return length; }
    double getFileRate() const noexcept { return fileRate; }
    double getPosition() const noexcept { return position; }

    juce::String filePath;

    void run() override;

private:
    void updateLoadState() noexcept;
    bool loadBuffer();
    void updateIncrement() noexcept;

    double position = 0.0;
    double increment = 1.0;
    double speed = 1.0;
    double processorRate = 44100.0;
    double fileRate = 44100.0;
    double rateRatio = 1.0;
    int numChannels = 0;
    int length = 0;
    int loadState = -1;

    juce::AudioBuffer<float> buffer;
    std::unique_ptr<juce::AudioFormatReader> reader;
    juce::AudioFormatManager formatManager;

    LinearSmoother gain;
    LinearSmoother pan;
    bool looping = false;
    bool finished = false;
    bool playing = false;

    // Loader thread -> audio thread hand-over.
    std::atomic<bool> loadFinished{false};
    std::atomic<bool> loadSucceeded{false};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Playback)
};
} // namespace tavrin
