#pragma once

#include "Quavel.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

/** What the fuzz targets do with one input, shared with the unit test that replays the stored
    crash inputs, so a regression input meets exactly the code that failed on it. */
namespace FuzzInputs
{
/** Whether every parameter is finite and in 0..1 and a short block comes out finite. */
inline bool processorIsHealthy (Quavel& q)
{
    for (auto* p : q.getParameters())
    {
        const float v = p->getValue();

        if (!std::isfinite (v) || v < 0.0f || v > 1.0f)
            return false;
    }

    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 64; ++i)
            buffer.setSample (ch, i, 0.25f * std::sin (0.1f * (float) (i + 7 * ch)));

    q.processBlock (buffer, midi);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 64; ++i)
            if (!std::isfinite (buffer.getSample (ch, i)))
                return false;

    return true;
}

/** The input as a host chunk. */
inline void restoreChunk (Quavel& q, const uint8_t* data, size_t size)
{
    q.setStateInformation (data, (int) std::min (size, (size_t) INT32_MAX));
}

/** The input as a preset file at path, then as clipboard text. */
inline void restorePreset (Quavel& q, const std::string& path, const uint8_t* data, size_t size)
{
    {
        std::ofstream file (path, std::ios::binary | std::ios::trunc);
        file.write (reinterpret_cast<const char*> (data), (std::streamsize) size);
    }

    q.loadPresetFile (juce::String::fromUTF8 (path.c_str()));
    // As JUCE's X11 clipboard hands text over: the bytes as they came, in a juce::String.
    q.pasteStateFromText (juce::String::fromUTF8 (reinterpret_cast<const char*> (data), (int) std::min (size, (size_t) INT32_MAX)));
}
} // namespace FuzzInputs
