#include "AllocationGuard.h"
#include "HostFixture.h"

using RealtimeSafety = HostTest;

TEST_F (RealtimeSafety, AutomatingEveryParameterAllocatesNothingOnTheAudioThread)
{
    if (!AllocationGuard::isAvailable())
        GTEST_SKIP() << "the counting allocator is not part of sanitizer builds";

    auto plugin = loadPlugin (48000.0, 256);
    ASSERT_NE (plugin, nullptr);

    std::vector<float> left (256, 0.1f), right (256, -0.1f), outLeft (256), outRight (256);
    float* ins[] = {left.data(), right.data()};
    float* outs[] = {outLeft.data(), outRight.data()};

    // Warm up: the first blocks start ramps and hand the noise bed over.
    for (int i = 0; i < 50; ++i)
        plugin->processReplacing (ins, outs, 256);

    std::mt19937 rng (11);
    std::uniform_real_distribution<float> value (0.0f, 1.0f);
    long total = 0;

    for (int round = 0; round < 40; ++round)
    {
        for (int p = 0; p < HostIndex::count; ++p)
        {
            plugin->setParameter (p, value (rng));

            long count = 0;
            {
                AllocationGuard guard;
                plugin->processReplacing (ins, outs, 256);
                count = guard.count();
            }
            total += count;
            EXPECT_EQ (count, 0) << plugin->paramName (p) << " round " << round;
        }

        // Every oversampling factor in turn, switched between blocks.
        plugin->setParameter (HostIndex::oversampling, oversamplingValue (round % 5));
        long count = 0;
        {
            AllocationGuard guard;
            plugin->processReplacing (ins, outs, 256);
            plugin->processReplacing (ins, outs, 256);
            count = guard.count();
        }
        total += count;
        EXPECT_EQ (count, 0) << "oversampling switch to " << round % 5;
    }

    EXPECT_EQ (total, 0);
}
