#include "AllocationGuard.h"
#include "EditorSession.h"
#include "HostFixture.h"
#include "PanelActions.h"
#include "PrivateXDisplay.h"

#include <atomic>
#include <functional>
#include <thread>

namespace
{
/** Pumps until no loading overlay shows and two captures 250 ms apart are alike: an image pass
    and its loading overlay are over, whatever the machine's load (the overlay's dots alone change
    only every 350 ms, later still on a loaded machine). */
bool waitForSteadyPanel (EditorSession& session)
{
    auto previous = session.capture();

    return session.pumpUntil ([&]
                              {
                                  if (!session.pumpFor (250))
                                      return false;

                                  auto now = session.capture();
                                  const bool isSteady = !now.isEmpty() && !PanelActions::isLoadingShown (now, 1.0) && now.countDifferentPixels (previous, 8) == 0;
                                  previous = std::move (now);
                                  return isSteady; });
}
} // namespace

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

TEST_F (RealtimeSafety, OpeningRebuildingAfterABrightnessChangeAndClosingTheEditorAllocatesNothingOnTheAudioThread)
{
    if (!AllocationGuard::isAvailable())
        GTEST_SKIP() << "the counting allocator is not part of sanitizer builds";

    std::string error;
    ASSERT_TRUE (usePrivateXDisplay (error) && keepXDisplayOpen (error)) << error;
    auto plugin = loadPlugin (48000.0, 256);
    ASSERT_NE (plugin, nullptr);

    std::vector<float> left (256, 0.1f), right (256, -0.1f), outLeft (256), outRight (256);
    std::atomic<bool> keepRunning{true};
    std::atomic<long> allocations{0}, blocks{0};

    // The host's audio thread, each block counted on its own; warmed up before counting.
    std::thread audio ([&]
                       {
                           float* ins[] = {left.data(), right.data()};
                           float* outs[] = {outLeft.data(), outRight.data()};

                           for (int i = 0; i < 50; ++i)
                               plugin->processReplacing (ins, outs, 256);

                           while (keepRunning)
                           {
                               {
                                   AllocationGuard guard;
                                   plugin->processReplacing (ins, outs, 256);
                                   allocations += guard.count();
                               }
                               ++blocks;
                               std::this_thread::sleep_for (std::chrono::milliseconds (2));
                           } });
    // Stopped on every way out, a failed assertion's early return included.
    const auto stopAudio = [&]
    {
        keepRunning = false;

        if (audio.joinable())
            audio.join();
    };
    struct AtExit
    {
        std::function<void()> run;
        ~AtExit() { run(); }
    } stopsAudio{stopAudio};

    {
        EditorSession session (*plugin);

        for (const int choice : {0, PanelActions::brightnessZero})
        {
            SCOPED_TRACE (choice);
            ASSERT_TRUE (session.open()) << session.error();
            // Opened again, the editor may first finish the pass the last one started.
            ASSERT_TRUE (waitForSteadyPanel (session)) << session.error();
            const auto before = session.capture();
            ASSERT_TRUE (PanelActions::chooseBrightness (session, 1.0, choice)) << session.error();
            EXPECT_TRUE (session.pumpUntil ([&]
                                            { return session.capture().countDifferentPixels (before, 8) > before.width * before.height / 20; }))
                << "the panel is rebuilt with the new brightness";
            // The pass has finished once the loading overlay is gone.
            ASSERT_TRUE (waitForSteadyPanel (session)) << session.error();
            session.close();
        }
    }

    stopAudio();
    EXPECT_GT (blocks.load(), 100);
    EXPECT_EQ (allocations.load(), 0);
}
