/*
 * Checks that a processor chooses its SIMD level once, at construction, from an environment switch
 * that can force only the baseline (other texts give the detected level), and that its band filter
 * network keeps that level through prepares with oversampling at both ends.
 */
#include "StateTestSupport.h"

TEST (SimdLevel, AProcessorBuiltWithTheBaselineForcedRunsItsBandNetworkOnTheBaselineAtEveryFactor)
{
    struct Case
    {
        const char* value; // nullptr: not set
        simd::Level expected;
    };

    const Case cases[] = {
        {nullptr, simd::detectedLevel()},
        {"sse2", simd::Level::sse2},
        {"avx2", simd::detectedLevel()}, // only the baseline can be forced
        {"", simd::detectedLevel()},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value == nullptr ? "QUAVEL_SIMD not set" : std::string ("QUAVEL_SIMD=") + c.value);
        TempDataFolder dataFolder;
        std::optional<Quavel> processor;
        {
            const ScopedEnvironment simdSwitch ("QUAVEL_SIMD", c.value);
            processor.emplace();
        }

        // Chosen at construction: the switch gone, a prepare keeps the level.
        EXPECT_EQ (processor->simdLevel, c.expected);

        // 0 and 1 are the ends of the normalised oversampling parameter, so the network is rebuilt
        // under both settings.
        for (const float oversampling : {0.0f, 1.0f})
        {
            processor->oversamplingParam->setValueNotifyingHost (oversampling);
            processor->prepareToPlay (48000.0, 256);
            EXPECT_EQ (processor->filterNetwork.getSimdLevel(), c.expected) << "Oversampling at " << oversampling;
        }
    }
}
