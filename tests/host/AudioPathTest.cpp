/*
 * Hosts the plug-in as a VST2 instance and checks its audio against closed-form expectations. The
 * checks cover latency measured by cross-correlation against the reported figure, gain, mix and
 * tanh saturation sample by sample, the bypass crossfade, mono layouts, the noise bed and
 * block-size independence. Most tests start from loadTransparent and runSettled, which plays
 * silence first so parameter ramps have ended before the compared audio. Gains are written as
 * powers of ten, for example "+6" as 10^0.3 ≈ 1.995, and tolerances of a few millionths make a
 * missing or reordered stage show.
 */
#include "HostFixture.h"

#include <algorithm>
#include <numeric>

namespace
{
/** The gain a gain parameter at its centre gives: the geometric law in single precision. */
float centreGain()
{
    // Interpolating halfway in the log domain gives the geometric mean sqrt(s·e). Since s·e ≈
    // 1.000004, the centre gain is close to but not exactly 1, so the tests multiply by this value
    // rather than assume unity.
    const float s = 0.063096f, e = 15.848932f;
    return std::exp (std::log (s) + 0.5f * (std::log (e) - std::log (s)));
}

/** A plug-in set up so that the chain is linear and transparent: LINEAR, no noise, no SoftClip. */
std::unique_ptr<Vst2Plugin> loadTransparent (double sampleRate = 48000.0, int blockSize = 256, int ins = 2, int outs = 2)
{
    auto plugin = loadPlugin (sampleRate, blockSize, ins, outs);

    if (plugin != nullptr)
    {
        // Frequency 0 and soft clip 0 are the settings under which these tests treat the chain as
        // linear. A failed load still returns nullptr to the caller.
        plugin->setParameter (HostIndex::frequency, 0.0f);
        plugin->setParameter (HostIndex::softClip, 0.0f);
    }

    return plugin;
}

/** Runs in through the plug-in after a settling stretch of silence, so that every ramp has ended. */
Signal runSettled (Vst2Plugin& plugin, const Signal& in, int blockSize)
{
    Signal out;
    // The silence has the input's channel count and runs 9600 samples, which is 200 ms at 48 kHz,
    // in the same block size as the real input.
    plugin.process (silence ((int) in.size(), 9600), out, blockSize);
    plugin.process (in, out, blockSize);
    return out;
}

/** The lag (in samples, 0 .. maxLag) at which out best matches in, by cross-correlation. */
int bestLag (const std::vector<float>& in, const std::vector<float>& out, int maxLag)
{
    int best = 0;
    double bestValue = -1.0e30;

    // Only non-negative lags are tried, and the strict comparison keeps the earliest lag on a tie.
    // Each sum pairs out[i] with in[i − lag], so input delayed by 64 samples peaks at lag 64.
    for (int lag = 0; lag <= maxLag; ++lag)
    {
        double sum = 0.0;
        for (size_t i = (size_t) lag; i < out.size(); ++i)
            sum += (double) out[i] * in[i - (size_t) lag];

        if (sum > bestValue)
        {
            bestValue = sum;
            best = lag;
        }
    }

    return best;
}

/** Band-limited noise: white noise through a gentle low-pass, so the oversamplers pass it whole. */
Signal lowNoise (int numChannels, int numSamples, float peak, uint32_t seed = 7)
{
    auto s = noiseSignal (numChannels, numSamples, peak, seed);

    for (auto& ch : s)
    {
        // This is a one-pole low-pass with a gain of 4 at DC: for a constant input x, the update
        // stops moving once y reaches 4x.
        float y = 0.0f;
        for (auto& x : ch)
            x = y = y + 0.05f * (x * 4.0f - y);
    }

    return s;
}
} // namespace

using AudioPath = HostTest;

TEST_F (AudioPath, ReportedLatencyEqualsMeasuredLatencyAtEveryOversamplingFactor)
{
    for (int k = 0; k < 5; ++k)
    {
        SCOPED_TRACE ("oversampling choice " + std::to_string (k));
        auto plugin = loadTransparent();
        ASSERT_NE (plugin, nullptr);
        plugin->setParameter (HostIndex::oversampling, oversamplingValue (k));

        auto in = lowNoise (2, 8192, 0.25f);
        auto out = runSettled (*plugin, in, 256);
        const int reported = reportedLatency (*plugin, k > 0);

        // Choice 0 must report zero latency and every other choice a positive one. The measured
        // lag, searched up to 200 samples, must then equal the report on both channels.
        if (k == 0)
            EXPECT_EQ (reported, 0);
        else
            EXPECT_GT (reported, 0);

        EXPECT_EQ (bestLag (in[0], out[0], 200), reported);
        EXPECT_EQ (bestLag (in[1], out[1], 200), reported);
    }
}

TEST_F (AudioPath, LatencyFollowsAMidStreamOversamplingChangeFromTheNextBlock)
{
    auto plugin = loadTransparent();
    ASSERT_NE (plugin, nullptr);
    Signal out;
    plugin->process (silence (2, 512), out, 256);
    // There is zero delay before the change. The figure read right after the next block is later
    // checked against the measured lag of a fresh settled run.
    EXPECT_EQ (plugin->initialDelay(), 0);

    const int ioChangesBefore = plugin->ioChangedCount();
    plugin->setParameter (HostIndex::oversampling, oversamplingValue (3));
    plugin->process (silence (2, 256), out, 256);
    const int at8x = reportedLatency (*plugin, true);
    EXPECT_GT (at8x, 0);
    // The new figure is on the effect before the plug-in's message thread tells the host of it.
    EXPECT_TRUE (waitUntil ("the host to be told of the new latency", [&plugin, ioChangesBefore]
                            { return plugin->ioChangedCount() > ioChangesBefore; }));

    auto in = lowNoise (2, 8192, 0.25f);
    out = runSettled (*plugin, in, 256);
    EXPECT_EQ (bestLag (in[0], out[0], 200), at8x);
}

TEST_F (AudioPath, UnityGainsAtOversamplingOffReturnTheInput)
{
    auto plugin = loadTransparent();
    ASSERT_NE (plugin, nullptr);
    auto in = noiseSignal (2, 4096, 0.5f);
    auto out = runSettled (*plugin, in, 256);

    // Input and output both sit at their centre, so the expectation is the input times centreGain
    // twice; at 1e-6, one missing or extra gain stage fails.
    for (size_t ch = 0; ch < 2; ++ch)
        for (size_t i = 0; i < in[ch].size(); ++i)
            ASSERT_NEAR (out[ch][i], in[ch][i] * centreGain() * centreGain(), 1.0e-6f) << "channel " << ch << " sample " << i;
}

TEST_F (AudioPath, InputAndOutputGainsScaleTheSignal)
{
    struct Case
    {
        int index;
        const char* text;
        float gain;
    };
    // "+6" gives 10^0.3 ≈ 1.995 and "-12" gives 10^−0.6 ≈ 0.251. Only channel 0 is compared.
    for (const auto& c : {Case{HostIndex::input, "+6", std::pow (10.0f, 0.3f)},
                          Case{HostIndex::output, "+6", std::pow (10.0f, 0.3f)},
                          Case{HostIndex::output, "-12", std::pow (10.0f, -0.6f)}})
    {
        SCOPED_TRACE (std::to_string (c.index) + " " + c.text);
        auto plugin = loadTransparent();
        ASSERT_NE (plugin, nullptr);
        plugin->setParameterFromText (c.index, c.text);

        auto in = noiseSignal (2, 2048, 0.25f);
        auto out = runSettled (*plugin, in, 256);

        for (size_t i = 0; i < in[0].size(); ++i)
            ASSERT_NEAR (out[0][i], in[0][i] * c.gain, 4.0e-6f) << i;
    }
}

TEST_F (AudioPath, MixAtZeroGivesTheDrySignalWhateverTheInputGain)
{
    auto plugin = loadTransparent();
    ASSERT_NE (plugin, nullptr);
    // With Mix at 0 and Input at its maximum, the expected output is the input times one
    // centreGain, which shows the dry path skipping the input gain. Exact equality is required.
    plugin->setParameter (HostIndex::mix, 0.0f);
    plugin->setParameter (HostIndex::input, 1.0f);

    auto in = noiseSignal (2, 2048, 0.5f);
    auto out = runSettled (*plugin, in, 256);

    for (size_t ch = 0; ch < 2; ++ch)
        for (size_t i = 0; i < in[ch].size(); ++i)
            ASSERT_EQ (out[ch][i], in[ch][i] * centreGain()) << i;
}

TEST_F (AudioPath, SoftClipGivesTanhOfTheSignal)
{
    auto plugin = loadTransparent();
    ASSERT_NE (plugin, nullptr);
    plugin->setParameter (HostIndex::softClip, 1.0f);
    plugin->setParameterFromText (HostIndex::input, "+12");

    auto in = noiseSignal (2, 2048, 0.5f);
    auto out = runSettled (*plugin, in, 256);
    // "+12" is 10^0.6 ≈ 3.98, which pushes peaks of 0.5 to about 2, well into tanh's curve.
    const float gain = std::pow (10.0f, 0.6f);

    for (size_t i = 0; i < in[0].size(); ++i)
        ASSERT_NEAR (out[0][i], std::tanh (in[0][i] * gain), 4.0e-6f) << i;
}

TEST_F (AudioPath, SoftClipBetweenItsEndsSaturatesExactlyAsItsSwitchShows)
{
    struct Case
    {
        float value;
        bool isOn;
    };

    // Values below 0.5 read off and pass unclipped, while 0.5 and above read on and saturate
    // fully, with no partial blend in between. The tolerance scales with the expected magnitude
    // because the unclipped cases reach about 2.
    for (const auto& c : {Case{0.25f, false}, Case{0.49f, false}, Case{0.5f, true}, Case{0.75f, true}})
    {
        SCOPED_TRACE (c.value);
        auto plugin = loadTransparent();
        ASSERT_NE (plugin, nullptr);
        plugin->setParameter (HostIndex::softClip, c.value);
        EXPECT_EQ (plugin->paramDisplay (HostIndex::softClip), c.isOn ? "on" : "off");
        plugin->setParameterFromText (HostIndex::input, "+12");

        const auto in = noiseSignal (2, 2048, 0.5f);
        const auto out = runSettled (*plugin, in, 256);
        const float gain = std::pow (10.0f, 0.6f);

        for (size_t i = 0; i < in[0].size(); ++i)
        {
            const float expected = c.isOn ? std::tanh (in[0][i] * gain) : in[0][i] * gain;
            ASSERT_NEAR (out[0][i], expected, 4.0e-6f * std::max (1.0f, std::abs (expected))) << i;
        }
    }
}

TEST_F (AudioPath, SoftClipAutomatedToAMiddleValueRampsWithoutAStep)
{
    for (const float target : {0.25f, 0.75f, 1.0f})
    {
        SCOPED_TRACE (target);
        auto plugin = loadTransparent();
        ASSERT_NE (plugin, nullptr);
        plugin->setParameterFromText (HostIndex::input, "+12");

        // A steady level well into saturation: the signal itself has no steps, so the only
        // movement is the blend's ramp (10 ms, 480 steps), never a jump.
        const Signal level (2, std::vector<float> (9600, 0.5f));
        Signal out;
        plugin->process (level, out, 256);
        plugin->setParameter (HostIndex::softClip, target);
        plugin->process (level, out, 256);

        // x = 0.5 × 3.98 ≈ 1.99 and tanh(x) ≈ 0.963, so the whole ramp spans about 1.03 and each
        // of its 480 steps about 0.0021. The largest sample-to-sample move may be at most 1.5
        // times that.
        const float x = 0.5f * std::pow (10.0f, 0.6f);
        const float rampStep = (x - std::tanh (x)) / 480.0f;
        float largestStep = 0.0f;

        for (size_t i = 1; i < out[0].size(); ++i)
            largestStep = std::max (largestStep, std::abs (out[0][i] - out[0][i - 1]));

        EXPECT_LE (largestStep, 1.5f * rampStep);
        EXPECT_NEAR (out[0].back(), target >= 0.5f ? std::tanh (x) : x, 1.0e-5f) << "the ramp ends at no or full saturation";
    }
}

TEST_F (AudioPath, DspBypassCrossfadesOverTwentyFiveMilliseconds)
{
    auto plugin = loadTransparent();
    ASSERT_NE (plugin, nullptr);
    plugin->setParameterFromText (HostIndex::output, "+6"); // wet = 2 x dry, so the fade shows
    Signal out;
    plugin->process (silence (2, 9600), out, 256);

    const Signal dc (2, std::vector<float> (4800, 0.25f));
    // wet ≈ 0.25 × 1.995 ≈ 0.499, so wet and dry differ by about 0.249, enough to trace the fade.
    const float wet = 0.25f * std::pow (10.0f, 0.3f);
    plugin->process (dc, out, 256);
    EXPECT_NEAR (out[0].back(), wet, 1.0e-5f);

    // DSP bypass 0 selects the dry path here. From sample 1201 on, the output must equal the dry
    // 0.25 exactly.
    plugin->setParameter (HostIndex::dspBypass, 0.0f);
    plugin->process (dc, out, 256);

    // The fade is linear from wet to dry over 1200 samples (25 ms at 48 kHz).
    for (int i : {0, 300, 600, 900})
        EXPECT_NEAR (out[0][(size_t) i], wet + (0.25f - wet) * (float) i / 1200.0f, 2.0e-3f) << i;
    for (size_t i = 1201; i < out[0].size(); ++i)
        ASSERT_FLOAT_EQ (out[0][i], 0.25f) << i;

    plugin->setParameter (HostIndex::dspBypass, 1.0f);
    plugin->process (dc, out, 256);
    // Switching back fades the other way; at sample 600, halfway through, the output is about 0.25
    // + 0.249 × 0.5 ≈ 0.374.
    EXPECT_NEAR (out[0][600], 0.25f + (wet - 0.25f) * 0.5f, 2.0e-3f);
    EXPECT_NEAR (out[0].back(), wet, 1.0e-5f);
}

TEST_F (AudioPath, BypassedAudioIsTheInputDelayedByTheReportedLatency)
{
    for (int k : {0, 2, 4})
    {
        SCOPED_TRACE ("oversampling choice " + std::to_string (k));
        auto plugin = loadPlugin();
        ASSERT_NE (plugin, nullptr);
        plugin->setParameter (HostIndex::oversampling, oversamplingValue (k));
        // This uses the full plug-in, not the transparent setup, at peak 0.9. With DSP bypass 0
        // the output must equal the input shifted by the reported latency, bit for bit; samples
        // before the latency are not checked.
        plugin->setParameter (HostIndex::dspBypass, 0.0f);

        auto in = noiseSignal (2, 4096, 0.9f);
        auto out = runSettled (*plugin, in, 256);
        const size_t latency = (size_t) reportedLatency (*plugin, k > 0);

        for (size_t ch = 0; ch < 2; ++ch)
            for (size_t i = latency; i < in[ch].size(); ++i)
                ASSERT_EQ (out[ch][i], in[ch][i - latency]) << "channel " << ch << " sample " << i;
    }
}

TEST_F (AudioPath, MonoLayoutsFeedBothChainChannelsFromTheOneInput)
{
    struct Case
    {
        int outs;
    };
    for (const auto& c : {Case{1}, Case{2}})
    {
        SCOPED_TRACE (c.outs);
        // With one input and one or two outputs, every output channel must equal the single input
        // times the +6 gain.
        auto plugin = loadTransparent (48000.0, 256, 1, c.outs);
        ASSERT_NE (plugin, nullptr);
        plugin->setParameterFromText (HostIndex::output, "+6");

        // The host still passes two input buffers; the second one must be ignored.
        auto in = noiseSignal (2, 2048, 0.25f);
        auto out = runSettled (*plugin, in, 256);
        const float gain = std::pow (10.0f, 0.3f);

        for (int ch = 0; ch < c.outs; ++ch)
            for (size_t i = 0; i < in[0].size(); ++i)
                ASSERT_NEAR (out[(size_t) ch][i], in[0][i] * gain, 4.0e-6f) << ch << " " << i;
    }
}

TEST_F (AudioPath, MonoToStereoCarriesTheStereoNoiseBed)
{
    auto plugin = loadTransparent (48000.0, 256, 1, 2);
    ASSERT_NE (plugin, nullptr);
    // With noise on and a mono input, the summed absolute difference between the two outputs must
    // exceed 0.001, so the bed differs between channels rather than being copied.
    plugin->setParameter (HostIndex::noise, 1.0f);

    Signal out;
    ASSERT_TRUE (runUntilTheNoiseBedSounds (*plugin, out)) << "the noise bed stayed silent for " << waitDeadlineMs / 1000 << " s";

    double difference = 0.0;
    for (size_t i = 0; i < out[0].size(); ++i)
        difference += std::abs (out[0][i] - out[1][i]);

    EXPECT_GT (difference, 1.0e-3);
}

TEST_F (AudioPath, AnyRateAndBlockSizeGivesCleanOutputFromSilenceAndFullScale)
{
    std::mt19937 rng (3);
    // Block sizes are drawn from 1 to 8192 against a prepared 512, with a fixed seed so failures
    // repeat. Every rate and oversampling choice must give output that allClean accepts, from both
    // silence and a constant full-scale input.
    std::uniform_int_distribution<int> blockDist (1, 8192);

    for (double rate : {22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0})
    {
        SCOPED_TRACE (rate);
        auto plugin = loadPlugin (rate, 512);
        ASSERT_NE (plugin, nullptr);
        plugin->setParameter (HostIndex::frequency, 0.3f);
        plugin->setParameter (HostIndex::firstBand + 2, 1.0f);
        plugin->setParameter (HostIndex::input, 1.0f);
        plugin->setParameter (HostIndex::noise, 1.0f);

        for (int k = 0; k < 5; ++k)
        {
            plugin->setParameter (HostIndex::oversampling, oversamplingValue (k));

            for (const auto& signal : {silence (2, 12000), Signal (2, std::vector<float> (12000, 1.0f))})
            {
                const int block = blockDist (rng); // larger than prepared half the time
                Signal out;
                plugin->process (signal, out, block);
                ASSERT_TRUE (allClean (out)) << "block " << block << " choice " << k;
            }
        }
    }
}

TEST_F (AudioPath, MixBetweenItsEndsBlendsWetAndDryLinearly)
{
    for (const float mix : {0.3f, 0.5f, 0.8f})
    {
        SCOPED_TRACE (mix);
        auto plugin = loadTransparent();
        ASSERT_NE (plugin, nullptr);
        plugin->setParameter (HostIndex::mix, mix);
        plugin->setParameterFromText (HostIndex::input, "+12"); // wet = 4 x dry, so the law shows

        const auto in = noiseSignal (2, 2048, 0.2f);
        const auto out = runSettled (*plugin, in, 256);
        const float wetGain = std::pow (10.0f, 0.6f);

        for (size_t ch = 0; ch < 2; ++ch)
            for (size_t i = 0; i < in[ch].size(); ++i)
            {
                const float dry = in[ch][i], wet = dry * wetGain;
                // The law is linear: with mix 0.3 and dry 0.1, wet ≈ 0.398, so the expected output
                // is 0.1 + 0.298 × 0.3 ≈ 0.189.
                ASSERT_NEAR (out[ch][i], (wet - dry) * mix + dry, 2.0e-6f) << i;
            }
    }
}

TEST_F (AudioPath, SoftClipComesAfterMixAndOutput)
{
    auto plugin = loadTransparent();
    ASSERT_NE (plugin, nullptr);
    plugin->setParameter (HostIndex::softClip, 1.0f);
    plugin->setParameter (HostIndex::mix, 0.5f);
    plugin->setParameterFromText (HostIndex::input, "+6");
    plugin->setParameterFromText (HostIndex::output, "+12");

    const auto in = noiseSignal (2, 2048, 0.3f);
    const auto out = runSettled (*plugin, in, 256);
    const float inputGain = std::pow (10.0f, 0.3f), outputGain = std::pow (10.0f, 0.6f);

    for (size_t i = 0; i < in[0].size(); ++i)
    {
        const float dry = in[0][i], wet = dry * inputGain;
        // The order is mix, then output gain, then tanh: dry 0.1 gives wet ≈ 0.1995, mixed ≈
        // 0.150, times 3.98 ≈ 0.597, and tanh of that ≈ 0.535.
        ASSERT_NEAR (out[0][i], std::tanh (((wet - dry) * 0.5f + dry) * outputGain), 4.0e-6f) << i;
    }
}

TEST_F (AudioPath, NoiseBedEntersAfterInputAndTheStateFade)
{
    // On silence only the noise bed sounds: its level must not follow "Input", and a restore's
    // fade (applied before the noise enters) must not dip it.

    std::vector<double> levels;

    // Input −12 and +12 are 24 dB apart, yet the two settled noise levels must stay within 1.5 dB
    // of each other.
    for (const char* input : {"-12", "+12"})
    {
        SCOPED_TRACE (input);
        auto plugin = loadTransparent();
        ASSERT_NE (plugin, nullptr);
        plugin->setParameter (HostIndex::noise, 1.0f);
        plugin->setParameterFromText (HostIndex::input, input);

        Signal out;
        ASSERT_TRUE (runUntilTheNoiseBedSounds (*plugin, out)) << "the noise bed stayed silent for " << waitDeadlineMs / 1000 << " s";

        plugin->process (silence (2, 24000), out, 256);
        levels.push_back (rms (out[0], 0, 24000));

        // Restoring the plug-in's own chunk starts the state fade. The window shortly after must
        // keep at least 0.3 of the settled level, so the noise is not faded along with the signal.
        const auto chunk = plugin->getChunk();
        plugin->setChunk (chunk.data(), chunk.size());
        plugin->process (silence (2, 2400), out, 256);
        EXPECT_GT (rms (out[0], 240, 480), 0.3 * levels.back()) << "10 to 15 ms after a restore";
    }

    ASSERT_EQ (levels.size(), 2u);
    EXPECT_NEAR (20.0 * std::log10 (levels[1] / levels[0]), 0.0, 1.5) << "24 dB apart if the noise entered before Input";
}

TEST_F (AudioPath, BlocksLongerThanPreparedGiveTheSameAudioAsPreparedBlocks)
{
    struct Case
    {
        double rate;
        int oversampling;
        int longBlock;
    };

    // Each case runs the same input through two fresh plug-ins after the same 512-sample warm-up:
    // one in 512-sample blocks and one in the longer blocks. Their outputs must match bit for bit.
    for (const auto& c : {Case{48000.0, 0, 1500}, Case{44100.0, 2, 4096}, Case{96000.0, 1, 777}})
    {
        SCOPED_TRACE (testing::Message() << c.rate << " Hz, choice " << c.oversampling << ", blocks of " << c.longBlock);
        Signal reference, out;
        const auto in = noiseSignal (2, 12288, 0.5f);

        for (auto* result : {&reference, &out})
        {
            auto plugin = loadPlugin (c.rate, 512);
            ASSERT_NE (plugin, nullptr);
            plugin->setParameter (HostIndex::oversampling, oversamplingValue (c.oversampling));
            plugin->setParameter (HostIndex::input, 0.8f); // into the limiter and the saturation
            Signal warmUp;
            plugin->process (silence (2, 512), warmUp, 512);
            plugin->process (in, *result, result == &reference ? 512 : c.longBlock);
        }

        for (size_t ch = 0; ch < 2; ++ch)
            for (size_t i = 0; i < in[ch].size(); ++i)
                ASSERT_EQ (out[ch][i], reference[ch][i]) << "channel " << ch << ", sample " << i;
    }
}
