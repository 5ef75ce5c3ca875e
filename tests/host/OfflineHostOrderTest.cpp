#include "HostFixture.h"
#include "Vst2Abi.h"

#include <array>

// An offline audio editor applies the effect with its own order of calls: it switches the effect
// on at a first rate, loads the unchanged settings, and only then sets the rate of the audio it
// processes, while the effect is on. What it writes must equal a render with the rate set before
// the effect was switched on and no settings load at all.

namespace
{
constexpr int offlineBlockSize = 8192;
// VST 2.4's numbers; the fst header leaves effBeginLoadProgram unnamed.
constexpr int startProcessOpcode = 71;
constexpr int stopProcessOpcode = 72;
constexpr int beginLoadProgramOpcode = 76;

/** A second of seeded noise below the limiter, with a tone that shows any error of the rate. */
Signal offlineInput (double rate)
{
    const int numSamples = (int) rate;
    auto input = noiseSignal (2, numSamples, 0.05f, 7);
    const auto tone = sineSignal (2, numSamples, 3000.0, rate, 0.2f);

    for (size_t ch = 0; ch < 2; ++ch)
        for (size_t i = 0; i < input[ch].size(); ++i)
            input[ch][i] += tone[ch][i];

    return input;
}

/** The first sample where the two signals differ, or -1. */
long firstDifference (const Signal& a, const Signal& b)
{
    for (size_t ch = 0; ch < a.size(); ++ch)
        for (size_t i = 0; i < a[ch].size(); ++i)
            if (a[ch][i] != b[ch][i])
                return (long) i;

    return -1;
}
} // namespace

using OfflineHostOrder = HostTest;

TEST_F (OfflineHostOrder, TheFinalRateSetWhileOnAndASettingsLoadBeforeTheFirstBlockGiveTheCleanRender)
{
    struct Case
    {
        double rate;
    };

    // 44100 is the rate the effect is switched on at: then only the settings load differs.
    for (const auto& c : {Case{48000.0}, Case{96000.0}, Case{44100.0}})
    {
        SCOPED_TRACE (testing::Message() << c.rate << " Hz");
        const auto input = offlineInput (c.rate);

        // The clean render of a host that sets the rate while the effect is off: switched on at
        // 44100 first, then at the rate. (A new effect's first switch-on glides the filter bank
        // in from its construction values; a later one starts at the values.)
        auto clean = openPlugin (44100.0, offlineBlockSize);
        ASSERT_NE (clean, nullptr);
        clean->resume();

        if (c.rate != 44100.0)
        {
            clean->suspend();
            clean->setSampleRate (c.rate);
            clean->resume();
        }

        Signal expected;
        clean->process (input, expected, offlineBlockSize);

        auto offline = openPlugin (44100.0, offlineBlockSize);
        ASSERT_NE (offline, nullptr);
        offline->resume();
        offline->dispatchRaw (startProcessOpcode, 0, 0, nullptr, 0.0f);
        std::array<char, 256> chunkInfo{};
        offline->dispatchRaw (beginLoadProgramOpcode, 0, 0, chunkInfo.data(), 0.0f);
        const auto settings = offline->getChunk (true);
        ASSERT_FALSE (settings.empty());
        offline->setChunk (settings.data(), settings.size(), true);
        offline->setSampleRate (c.rate);
        offline->setBlockSize (offlineBlockSize);

        Signal out;
        offline->process (input, out, offlineBlockSize);
        offline->dispatchRaw (stopProcessOpcode, 0, 0, nullptr, 0.0f);
        offline->suspend();

        ASSERT_EQ (out.size(), expected.size());
        EXPECT_EQ (firstDifference (out, expected), -1) << "of " << input[0].size() << " samples";
        EXPECT_TRUE (allClean (out));
        EXPECT_EQ (offline->initialDelay(), clean->initialDelay());
    }
}
