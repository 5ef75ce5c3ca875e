#include "HostFixture.h"

#include <limits>

namespace
{
constexpr float infinity = std::numeric_limits<float>::infinity();
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();

/** in with the samples [first, first + count) of channel replaced by value (-1: both channels). */
Signal withValue (Signal in, int channel, size_t first, size_t count, float value)
{
    for (size_t ch = 0; ch < in.size(); ++ch)
        if (channel < 0 || (size_t) channel == ch)
            std::fill_n (in[ch].begin() + (std::ptrdiff_t) first, count, value);

    return in;
}
} // namespace

using HostileAudio = HostTest;

TEST_F (HostileAudio, AfterNonFiniteInputTheOutputIsAFreshInstancesOutputWithThoseSamplesSilent)
{
    struct Case
    {
        const char* name;
        int channel;
        size_t count;
        float value;
    };
    const Case cases[] = {
        {"one +Inf sample on both channels", -1, 1, infinity},
        {"one -Inf sample on the left", 0, 1, -infinity},
        {"NaN on the right channel alone", 1, 256, notANumber},
        {"a block of NaN", -1, 512, notANumber},
    };

    for (const int oversampling : {0, 2})
        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << c.name << ", choice " << oversampling);
            auto hit = loadPlugin();
            auto fresh = loadPlugin();
            ASSERT_NE (hit, nullptr);
            ASSERT_NE (fresh, nullptr);

            // A band selected and turned up, the limiter driven: every stage has state to lose.
            for (auto* p : {hit.get(), fresh.get()})
            {
                p->setParameter (HostIndex::oversampling, oversamplingValue (oversampling));
                p->setParameter (HostIndex::firstBand + 4, 0.9f);
                p->setParameterFromText (HostIndex::input, "+6");
            }

            const auto sine = sineSignal (2, 48000, 440.0, 48000.0, 0.35f);
            const size_t at = 4000;
            Signal hitOut, freshOut;
            hit->process (withValue (sine, c.channel, at, c.count, c.value), hitOut, 256);
            fresh->process (withValue (sine, c.channel, at, c.count, 0.0f), freshOut, 256);

            // Non-finite input counts as silence: from then on the same audio as an instance
            // that was given silence there, sample for sample.
            for (size_t ch = 0; ch < 2; ++ch)
                for (size_t i = 0; i < sine[ch].size(); ++i)
                    ASSERT_EQ (hitOut[ch][i], freshOut[ch][i]) << "channel " << ch << ", sample " << i;
        }
}
