#pragma once

#include "../support/TempDataFolder.h"
#include "Vst2Plugin.h"
#include "WaitDeadline.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

/** Host indices of the plug-in's parameters. */
namespace HostIndex
{
constexpr int frequency = 0;
constexpr int firstBand = 1;
constexpr int oversampling = 11;
constexpr int impedance = 12;
constexpr int artefacts = 13;
constexpr int mix = 14;
constexpr int input = 15;
constexpr int output = 16;
constexpr int bandBypass = 17;
constexpr int softClip = 18;
constexpr int noise = 19;
constexpr int noiseVolume = 20;
constexpr int dspBypass = 21;
constexpr int count = 22;
} // namespace HostIndex

using Signal = std::vector<std::vector<float>>;

/** Loads and opens the built plug-in and sets its layout, rate and block size, not yet resumed. */
inline std::unique_ptr<Vst2Plugin> openPlugin (double sampleRate = 48000.0, int blockSize = 256, int ins = 2, int outs = 2)
{
    std::string error;
    auto plugin = Vst2Plugin::load (QUAVEL_PLUGIN_PATH, error);

    if (plugin == nullptr)
    {
        ADD_FAILURE() << "cannot load " << QUAVEL_PLUGIN_PATH << ": " << error;
        return nullptr;
    }

    plugin->open();
    plugin->setSpeakerArrangement (ins, outs);
    plugin->setSampleRate (sampleRate);
    plugin->setBlockSize (blockSize);
    return plugin;
}

/** Loads the built plug-in as a host does, in a temporary data folder, ready to process. */
inline std::unique_ptr<Vst2Plugin> loadPlugin (double sampleRate = 48000.0, int blockSize = 256, int ins = 2, int outs = 2)
{
    auto plugin = openPlugin (sampleRate, blockSize, ins, outs);

    if (plugin != nullptr)
        plugin->resume();

    return plugin;
}

/** Polls the condition until it holds or the shared deadline passes; the failure names what it
    waited for. For what the plug-in's own threads tell the host, which a loaded machine runs late. */
inline testing::AssertionResult waitUntil (const char* what, const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (waitDeadlineMs);

    while (!condition())
    {
        if (std::chrono::steady_clock::now() >= deadline)
            return condition() ? testing::AssertionSuccess() : testing::AssertionFailure() << "waited " << waitDeadlineMs / 1000.0 << " s for " << what;

        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }

    return testing::AssertionSuccess();
}

/** The latency the plug-in reports once its message thread has told the host, for a plug-in
    whose oversampling was changed once from OFF. */
inline int reportedLatency (Vst2Plugin& plugin, bool isOversampled)
{
    // Latency changes made while audio runs reach the host from the plug-in's message thread,
    // which a loaded machine may run late: an oversampled setting waits for its non-zero figure.
    if (isOversampled)
        EXPECT_TRUE (waitUntil ("the oversampled latency to reach the host", [&plugin]
                                { return plugin.initialDelay() != 0; }));
    else
        std::this_thread::sleep_for (std::chrono::milliseconds (60)); // waits out a late report at OFF, which must not come

    return plugin.initialDelay();
}

/** Oversampling choice k (0 OFF .. 4 16X) as a normalised value. */
inline float oversamplingValue (int k)
{
    return (float) k / 4.0f;
}

/** Seeded white noise at the given peak, numChannels x numSamples. */
inline Signal noiseSignal (int numChannels, int numSamples, float peak, uint32_t seed = 1)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (-peak, peak);
    Signal s ((size_t) numChannels, std::vector<float> ((size_t) numSamples));

    for (auto& ch : s)
        for (auto& x : ch)
            x = dist (rng);

    return s;
}

inline Signal sineSignal (int numChannels, int numSamples, double frequencyHz, double sampleRate, float amplitude)
{
    Signal s ((size_t) numChannels, std::vector<float> ((size_t) numSamples));

    for (auto& ch : s)
        for (size_t i = 0; i < ch.size(); ++i)
            ch[i] = amplitude * (float) std::sin (2.0 * M_PI * frequencyHz * (double) i / sampleRate);

    return s;
}

inline Signal silence (int numChannels, int numSamples)
{
    return Signal ((size_t) numChannels, std::vector<float> ((size_t) numSamples, 0.0f));
}

/** Index of the first sample whose magnitude exceeds threshold, or -1. */
inline int firstAbove (const std::vector<float>& x, float threshold)
{
    for (size_t i = 0; i < x.size(); ++i)
        if (std::abs (x[i]) > threshold)
            return (int) i;

    return -1;
}

/** Processes 100 ms blocks of silence until the first output channel sounds (the noise bed's
    recordings load on a thread of their own, which a loaded machine runs late), for at most
    waitDeadlineMs; out holds the last block. Returns whether it sounded. */
inline bool runUntilTheNoiseBedSounds (Vst2Plugin& plugin, Signal& out)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (waitDeadlineMs);

    do
    {
        plugin.process (silence (2, 4800), out, 256);

        if (firstAbove (out[0], 0.0f) >= 0)
            return true;

        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    } while (std::chrono::steady_clock::now() < deadline);

    return false;
}

/** The RMS of x[first .. first + count). */
inline double rms (const std::vector<float>& x, size_t first, size_t count)
{
    double sum = 0.0;

    for (size_t i = first; i < first + count; ++i)
        sum += (double) x[i] * x[i];

    return std::sqrt (sum / (double) count);
}

/** Whether every sample is finite and not denormal. */
inline bool allClean (const Signal& s)
{
    for (const auto& ch : s)
        for (float x : ch)
            if (!std::isfinite (x) || (x != 0.0f && std::fpclassify (x) == FP_SUBNORMAL))
                return false;

    return true;
}

/** Test fixture: one temporary data folder per test. */
class HostTest : public ::testing::Test
{
protected:
    TempDataFolder dataFolder;
};
