#include "AllocationGuard.h"
#include "HostFixture.h"
#include "HostThreads.h"
#include "Vst2Abi.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>

// Hosts suspend, resume and reconfigure the plug-in in any order, on one thread or from their
// interface thread while the audio thread processes: every block is finite, a suspended
// plug-in is silent, and audio comes back once it is resumed.

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;
constexpr float untouchedValue = 0.125f;

enum class Step
{
    resume,
    suspend,
    blockSize512,
    blockSize128,
    rate44100,
    rate96000,
    sounds, // blocks of a sine: finite output, and not silent
    silent, // one block in each precision into outputs that hold other values: all zeros
};

// The steps' names, in the order of Step.
constexpr const char* stepNames[] = {"resume", "suspend", "block size 512", "block size 128", "rate 44100", "rate 96000", "blocks that sound", "a silent block"};

/** One block of each precision into outputs filled with another value; whether both came out as
    zeros, with the first offending sample in message. */
bool givesSilence (Vst2Plugin& plugin, std::string& message)
{
    std::vector<float> left (blockSize, 0.5f), right (blockSize, -0.5f);
    std::vector<float> outLeft (blockSize, untouchedValue), outRight (blockSize, untouchedValue);
    float* ins[] = {left.data(), right.data()};
    float* outs[] = {outLeft.data(), outRight.data()};
    plugin.processReplacingRaw (ins, outs, blockSize);

    std::vector<double> leftDouble (blockSize, 0.5), rightDouble (blockSize, -0.5);
    std::vector<double> outLeftDouble (blockSize, untouchedValue), outRightDouble (blockSize, untouchedValue);
    double* insDouble[] = {leftDouble.data(), rightDouble.data()};
    double* outsDouble[] = {outLeftDouble.data(), outRightDouble.data()};
    plugin.processDoubleReplacingRaw (insDouble, outsDouble, blockSize);

    for (int i = 0; i < blockSize; ++i)
        if (outLeft[(size_t) i] != 0.0f || outRight[(size_t) i] != 0.0f || outLeftDouble[(size_t) i] != 0.0 || outRightDouble[(size_t) i] != 0.0)
            return message = "sample " + std::to_string (i) + " is not zero", false;

    return true;
}

bool sounds (Vst2Plugin& plugin, double rate)
{
    Signal out;
    plugin.process (sineSignal (2, 4800, 440.0, rate, 0.5f), out, blockSize);
    return allClean (out) && rms (out[0], 2400, 2400) > 0.01 && rms (out[1], 2400, 2400) > 0.01;
}

/** Makes call while a block is held inside a time request that takes the host's own lock, which
    the host holds across the call, as a host whose callback shares a lock with its interface
    does: the call has to give up. The block's output once it has completed. */
Signal callWhileTheHostsLockHoldsABlock (Vst2Plugin& plugin, const std::function<void()>& call)
{
    std::mutex hostLock;
    std::unique_lock<std::mutex> heldByTheHost (hostLock);
    HeldBlock block (plugin, blockSize, &hostLock);
    EXPECT_TRUE (block.waitUntilHeld());
    call();
    heldByTheHost.unlock();
    return block.join();
}

} // namespace

using HostCallOrder = HostTest;

TEST_F (HostCallOrder, ASuspendedPluginIsSilentAndEveryOrderOfCallsEndsInAudio)
{
    using S = Step;
    struct Case
    {
        const char* name;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"a block after a suspend", {S::resume, S::sounds, S::suspend, S::silent, S::resume, S::sounds}},
        {"a block after a suspend without a block before", {S::resume, S::suspend, S::silent, S::resume, S::sounds}},
        {"two suspends", {S::resume, S::sounds, S::suspend, S::suspend, S::silent, S::resume, S::sounds}},
        {"a new block size and rate while suspended", {S::resume, S::sounds, S::suspend, S::blockSize512, S::rate44100, S::silent, S::resume, S::sounds}},
        {"a new block size and rate, then a resume without a suspend", {S::resume, S::sounds, S::blockSize128, S::rate96000, S::resume, S::sounds}},
        {"blocks without any resume", {S::sounds}},
        {"a suspend before any resume, then blocks", {S::suspend, S::sounds}},
        {"blocks without a resume, then a suspend", {S::sounds, S::suspend, S::silent, S::resume, S::sounds}},
        {"blocks without a resume, then a new block size, a suspend and a resume", {S::sounds, S::blockSize128, S::suspend, S::silent, S::resume, S::sounds}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto plugin = openPlugin (sampleRate, blockSize);
        ASSERT_NE (plugin, nullptr);
        double rate = sampleRate;

        for (size_t i = 0; i < c.steps.size(); ++i)
        {
            SCOPED_TRACE (testing::Message() << "step " << i << ", " << stepNames[(int) c.steps[i]]);
            std::string message;

            switch (c.steps[i])
            {
                case Step::resume:
                    plugin->resume();
                    break;
                case Step::suspend:
                    plugin->suspend();
                    break;
                case Step::blockSize512:
                    plugin->setBlockSize (512);
                    break;
                case Step::blockSize128:
                    plugin->setBlockSize (128);
                    break;
                case Step::rate44100:
                    plugin->setSampleRate (rate = 44100.0);
                    break;
                case Step::rate96000:
                    plugin->setSampleRate (rate = 96000.0);
                    break;
                case Step::sounds:
                    EXPECT_TRUE (sounds (*plugin, rate));
                    break;
                case Step::silent:
                    EXPECT_TRUE (givesSilence (*plugin, message)) << message;
                    break;
            }
        }
    }
}

TEST_F (HostCallOrder, SuspendsResumesAndNewSettingsFromAnotherThreadWhileAudioRunsLeaveItFiniteAndSounding)
{
    // The host's interface thread reconfigures the plug-in over and over while its audio thread
    // processes blocks of a sine, allocating nothing; then it leaves the plug-in resumed, and the
    // audio comes back.
    struct Case
    {
        const char* name;
        std::function<void (Vst2Plugin&, int round)> reconfigure;
    };
    const Case cases[] = {
        {"suspend and resume", [] (Vst2Plugin& p, int)
         {
             p.suspend();
             p.resume();
         }},
        {"a new block size and a resume", [] (Vst2Plugin& p, int round)
         {
             p.setBlockSize (round % 2 == 0 ? 128 : blockSize);
             p.resume();
         }},
        {"a suspend, a new rate and a resume", [] (Vst2Plugin& p, int round)
         {
             p.suspend();
             p.setSampleRate (round % 2 == 0 ? 44100.0 : sampleRate);
             p.resume();
         }},
        {"a new block size and rate without a resume", [] (Vst2Plugin& p, int round)
         {
             p.setBlockSize (round % 2 == 0 ? 128 : blockSize);
             p.setSampleRate (round % 2 == 0 ? 44100.0 : sampleRate);
         }},
        {"mono and stereo layouts in turn", [] (Vst2Plugin& p, int round)
         { p.setSpeakerArrangement (round % 2 == 0 ? 1 : 2, round % 2 == 0 ? 1 : 2); }},
        {"a mono input with a mono and a stereo output in turn", [] (Vst2Plugin& p, int round)
         { p.setSpeakerArrangement (1, round % 2 == 0 ? 1 : 2); }},
        {"every layout in turn", [] (Vst2Plugin& p, int round)
         {
             const int layouts[][2] = {{2, 2}, {1, 1}, {1, 2}};
             p.setSpeakerArrangement (layouts[round % 3][0], layouts[round % 3][1]);
         }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto plugin = loadPlugin (sampleRate, blockSize);
        ASSERT_NE (plugin, nullptr);

        const auto input = sineSignal (2, blockSize, 1000.0, sampleRate, 0.5f);
        std::atomic<bool> keepRunning{true};
        std::atomic<long> blocks{0}, unclean{0}, soundingSinceStop{0}, allocations{0};
        std::atomic<bool> isStopped{false};

        std::thread audio ([&]
                           {
                               std::vector<float> left (input[0]), right (input[1]), outLeft (blockSize), outRight (blockSize);

                               while (keepRunning)
                               {
                                   // In place, as many hosts process: the inputs are copied in each block.
                                   std::copy (input[0].begin(), input[0].end(), outLeft.begin());
                                   std::copy (input[1].begin(), input[1].end(), outRight.begin());
                                   float* ins[] = {outLeft.data(), outRight.data()};
                                   float* outs[] = {outLeft.data(), outRight.data()};
                                   const bool wasStopped = isStopped;
                                   {
                                       AllocationGuard guard;
                                       plugin->processReplacing (ins, outs, blockSize);
                                       allocations += guard.count();
                                   }
                                   const Signal out{outLeft, outRight};

                                   if (!allClean (out))
                                       ++unclean;

                                   if (wasStopped && rms (outLeft, 0, blockSize) > 0.01)
                                       ++soundingSinceStop;

                                   ++blocks;
                               } });

        // A few seconds of reconfiguration, with blocks running all along.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (1500);
        int rounds = 0;

        while (std::chrono::steady_clock::now() < end || blocks < 100)
            c.reconfigure (*plugin, rounds++);

        plugin->setBlockSize (blockSize);
        plugin->setSampleRate (sampleRate);
        plugin->resume();
        isStopped = true;
        EXPECT_TRUE (waitUntil ("a sounding block after the last resume", [&]
                                { return soundingSinceStop > 0; }));
        keepRunning = false;
        audio.join();

        EXPECT_EQ (unclean, 0) << "of " << blocks << " blocks, " << rounds << " rounds";
        EXPECT_GT (rounds, 10);
        // Counted only where the counting allocator is built (not under sanitizers).
        EXPECT_EQ (allocations, 0) << "on the audio thread, in " << blocks << " blocks";
    }
}

TEST_F (HostCallOrder, ASuspendOrNewSettingsAskedFromInsideABlockOnItsOwnThreadAreRefusedAndTheBlockGoesOn)
{
    // A host whose answer to the plug-in's time request, on the audio thread, turns round and
    // reconfigures the plug-in: the call is answered 0 and changes nothing, the block ends.
    struct Case
    {
        const char* name;
        int numIns, numOuts; // the layout the plug-in processes
        std::function<intptr_t (Vst2Plugin&)> call;
    };
    const Case cases[] = {
        {"suspend", 2, 2, [] (Vst2Plugin& p)
         { return p.dispatchRaw (effMainsChanged, 0, 0, nullptr, 0.0f); }},
        {"resume", 2, 2, [] (Vst2Plugin& p)
         { return p.dispatchRaw (effMainsChanged, 0, 1, nullptr, 0.0f); }},
        {"a new block size", 2, 2, [] (Vst2Plugin& p)
         { return p.dispatchRaw (effSetBlockSize, 0, 64, nullptr, 0.0f); }},
        {"a new sample rate", 2, 2, [] (Vst2Plugin& p)
         { return p.dispatchRaw (effSetSampleRate, 0, 0, nullptr, 96000.0f); }},
        {"a stereo output for a mono block", 1, 1, [] (Vst2Plugin& p)
         { return (intptr_t) p.setSpeakerArrangement (1, 2); }},
        {"a mono layout for a stereo block", 2, 2, [] (Vst2Plugin& p)
         { return (intptr_t) p.setSpeakerArrangement (1, 1); }},
        {"close", 2, 2, [] (Vst2Plugin& p)
         { return p.dispatchRaw (effClose, 0, 0, nullptr, 0.0f); }},
    };

    struct Reentry
    {
        const Case* call = nullptr;
        Vst2Plugin* plugin = nullptr;
        std::atomic<bool> isArmed{false};
        std::atomic<int> calls{0};
        std::atomic<intptr_t> answer{-1};
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto plugin = loadPlugin (sampleRate, blockSize, c.numIns, c.numOuts);
        ASSERT_NE (plugin, nullptr);
        const auto soundsInItsLayout = [&]
        {
            Signal out;
            plugin->process (sineSignal (2, 4800, 440.0, sampleRate, 0.5f), out, blockSize);
            return allClean (out) && rms (out[0], 2400, 2400) > 0.01 && (c.numOuts == 1 || rms (out[1], 2400, 2400) > 0.01);
        };
        ASSERT_TRUE (soundsInItsLayout());

        Reentry reentry;
        reentry.call = &c;
        reentry.plugin = plugin.get();
        plugin->setOpcodeObserver ([] (void* context, int opcode)
                                   {
                                       auto& r = *static_cast<Reentry*> (context);

                                       if (opcode == audioMasterGetTime && r.isArmed.exchange (false))
                                       {
                                           r.answer = r.call->call (*r.plugin);
                                           ++r.calls;
                                       } },
                                   &reentry);
        reentry.isArmed = true;
        EXPECT_TRUE (soundsInItsLayout());
        plugin->setOpcodeObserver (nullptr, nullptr);

        ASSERT_EQ (reentry.calls, 1) << "the plug-in asked for the time in no block";
        EXPECT_EQ (reentry.answer, 0);
        // Still resumed, in the same layout: the next blocks sound too.
        EXPECT_TRUE (soundsInItsLayout());
    }
}

TEST_F (HostCallOrder, ACallFromAnotherThreadSleepsUntilTheBlockInFlightEndsAndThenTakesEffect)
{
    // The block is held inside the plug-in's time request. The call waits asleep, not spinning,
    // and returns only after the block has ended; then it has its effect. The block is long and
    // processed in pieces, so a close that did not wait would free the processor under it.
    struct Case
    {
        const char* name;
        std::function<intptr_t (Vst2Plugin&)> call;
        std::function<bool (Vst2Plugin&)> after; // what the plug-in does once the call returned
    };
    const auto soundsInMono = [] (Vst2Plugin& p)
    {
        Signal out;
        p.process (sineSignal (1, 4800, 440.0, sampleRate, 0.5f), out, blockSize);
        return allClean (out) && rms (out[0], 2400, 2400) > 0.01;
    };
    const Case cases[] = {
        {"suspend", [] (Vst2Plugin& p)
         { return p.dispatchRaw (effMainsChanged, 0, 0, nullptr, 0.0f); },
         [] (Vst2Plugin& p)
         {
             std::string message;
             return givesSilence (p, message);
         }},
        {"a new rate while on", [] (Vst2Plugin& p)
         { return p.dispatchRaw (effSetSampleRate, 0, 0, nullptr, 44100.0f); },
         [] (Vst2Plugin& p)
         { return sounds (p, 44100.0); }},
        {"a mono layout", [] (Vst2Plugin& p)
         { return (intptr_t) p.setSpeakerArrangement (1, 1); },
         soundsInMono},
        {"close", [] (Vst2Plugin& p)
         {
             p.close (false);
             return intptr_t (0); },
         [] (Vst2Plugin&)
         { return true; }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto plugin = loadPlugin (sampleRate, 64);
        ASSERT_NE (plugin, nullptr);
        ASSERT_TRUE (sounds (*plugin, sampleRate));

        HeldBlock block (*plugin, 64 * 50);
        ASSERT_TRUE (block.waitUntilHeld());
        CallOnAnotherThread call ([&]
                                  { return c.call (*plugin); });
        EXPECT_TRUE (waitUntil ("the call to sleep", [&]
                                { return call.hasReturned || isAsleep (call.tid); }));
        EXPECT_FALSE (call.hasReturned) << "returned while the block was held";
        EXPECT_FALSE (block.hasEnded);

        block.release();
        const auto& out = block.join();
        call.join();
        EXPECT_TRUE (allClean (out));
        EXPECT_GT (rms (out[0], 0, out[0].size()), 0.01) << "the block in flight was processed";
        EXPECT_TRUE (c.after (*plugin));
    }
}

TEST_F (HostCallOrder, ABlockFromASecondThreadWhileTheEffectIsTakenGivesSilence)
{
    // One block is held inside the plug-in's time request; another thread's block, in place,
    // cannot take the effect and must not pass its input through as if processed.
    auto plugin = loadPlugin (sampleRate, blockSize);
    ASSERT_NE (plugin, nullptr);
    ASSERT_TRUE (sounds (*plugin, sampleRate));

    HeldBlock held (*plugin, blockSize);
    ASSERT_TRUE (held.waitUntilHeld());
    auto inPlace = sineSignal (2, blockSize, 440.0, sampleRate, 0.5f);
    float* channels[] = {inPlace[0].data(), inPlace[1].data()};
    plugin->processReplacingRaw (channels, channels, blockSize);
    held.release();
    held.join();

    EXPECT_EQ (rms (inPlace[0], 0, blockSize), 0.0);
    EXPECT_EQ (rms (inPlace[1], 0, blockSize), 0.0);
    EXPECT_TRUE (sounds (*plugin, sampleRate));
}

TEST_F (HostCallOrder, ACallWhoseBlockTheHostHoldsOnItsOwnLockGivesUpAndTheEffectGoesOn)
{
    // The host holds its own lock across the suspend, and its answer to the time request takes
    // the same lock: waiting on would deadlock it. The suspend gives up (answered 0, not
    // forwarded), the block then completes, and the effect is still resumed and closes cleanly.
    auto plugin = loadPlugin (sampleRate, blockSize);
    ASSERT_NE (plugin, nullptr);
    ASSERT_TRUE (sounds (*plugin, sampleRate));

    timespec cpuBefore{}, cpuAfter{};
    double waited = 0.0;
    const auto out = callWhileTheHostsLockHoldsABlock (*plugin, [&]
                                                       {
                                                           clock_gettime (CLOCK_THREAD_CPUTIME_ID, &cpuBefore);
                                                           const auto start = std::chrono::steady_clock::now();
                                                           EXPECT_EQ (plugin->dispatchRaw (effMainsChanged, 0, 0, nullptr, 0.0f), 0);
                                                           waited = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
                                                           clock_gettime (CLOCK_THREAD_CPUTIME_ID, &cpuAfter); });
    EXPECT_TRUE (allClean (out));
    EXPECT_GT (rms (out[0], 0, out[0].size()), 0.01);

    // Asleep while it waited: a call that spins burns a core for as long as the host holds on.
    const double cpuSeconds = (double) (cpuAfter.tv_sec - cpuBefore.tv_sec) + 1.0e-9 * (double) (cpuAfter.tv_nsec - cpuBefore.tv_nsec);
    EXPECT_LT (cpuSeconds, 0.25 * waited) << "of " << waited << " s waited";

    // The suspend was not forwarded: the effect still processes.
    EXPECT_TRUE (sounds (*plugin, sampleRate));
    plugin->close();
}

TEST_F (HostCallOrder, ACallThatWaitedWhileAnotherThreadClosedTheEffectReachesNothing)
{
    // A suspend waits for a held block; a third thread closes the effect meanwhile. Whichever of
    // the two takes the effect first, nothing reaches the closed effect (under the sanitizers, or
    // with freed memory overwritten, a call that does crashes). Twelve rounds, as the order varies.
    for (int round = 0; round < 12; ++round)
    {
        SCOPED_TRACE (testing::Message() << "round " << round);
        auto plugin = loadPlugin (sampleRate, blockSize);
        ASSERT_NE (plugin, nullptr);

        HeldBlock block (*plugin, blockSize);
        ASSERT_TRUE (block.waitUntilHeld());
        CallOnAnotherThread close ([&]
                                   {
                                       plugin->close (false);
                                       return intptr_t (0); });
        EXPECT_TRUE (waitUntil ("the close to sleep", [&]
                                { return close.hasReturned || isAsleep (close.tid); }));
        CallOnAnotherThread suspend ([&]
                                     { return plugin->dispatchRaw (effMainsChanged, 0, 0, nullptr, 0.0f); });
        EXPECT_TRUE (waitUntil ("the suspend to sleep", [&]
                                { return suspend.hasReturned || isAsleep (suspend.tid); }));

        block.release();
        EXPECT_TRUE (allClean (block.join()));
        close.join();
        suspend.join();
        EXPECT_EQ (suspend.answer, 0);
    }
}

namespace
{
/** The speaker arrangement the plug-in reports for one side, as a channel count. */
int reportedChannels (Vst2Plugin& plugin, bool isInput)
{
    // The plug-in writes a pointer to each of its own arrangements.
    VstSpeakerArrangement* inputs = nullptr;
    VstSpeakerArrangement* outputs = nullptr;

    if (plugin.dispatchRaw (effGetSpeakerArrangement, 0, reinterpret_cast<intptr_t> (&inputs), &outputs, 0.0f) == 0 || inputs == nullptr || outputs == nullptr)
        return -1;

    return isInput ? inputs->numChannels : outputs->numChannels;
}

/** How often the plug-in's own threads (JUCE's timer thread, its message thread where it has
    one) have gone to sleep so far, or -1 when it has none. */
long pluginThreadSleeps()
{
    long sleeps = -1;

    for (const auto& entry : std::filesystem::directory_iterator ("/proc/self/task"))
    {
        std::ifstream comm (entry.path() / "comm");
        std::string name;
        std::getline (comm, name);

        if (name.rfind ("JUCE", 0) != 0)
            continue;

        std::ifstream status (entry.path() / "status");

        for (std::string line; std::getline (status, line);)
            if (line.rfind ("voluntary_ctxt_switches:", 0) == 0)
                sleeps = std::max (sleeps, 0L) + std::stol (line.substr (line.find (':') + 1));
    }

    return sleeps;
}

/** Blocks back to back on an audio thread of its own, counting those that sound, until stopped. */
class BlocksBackToBack
{
public:
    BlocksBackToBack (Vst2Plugin& p, int numSamples)
        : plugin (p), input (sineSignal (2, numSamples, 440.0, sampleRate, 0.5f)), out (input)
    {
        audio = std::thread ([this]
                             {
                                 float* ins[] = {input[0].data(), input[1].data()};
                                 float* outs[] = {out[0].data(), out[1].data()};

                                 // Next to nothing between blocks, as a host rendering offline.
                                 while (!isStopped)
                                 {
                                     plugin.processReplacing (ins, outs, (int) input[0].size());
                                     ++(out[0][100] != 0.0f || out[0][200] != 0.0f ? numSounding : numSilent);
                                 } });
    }

    ~BlocksBackToBack() { stop(); }

    BlocksBackToBack (const BlocksBackToBack&) = delete;
    BlocksBackToBack& operator= (const BlocksBackToBack&) = delete;

    void stop()
    {
        isStopped = true;

        if (audio.joinable())
            audio.join();
    }

    std::atomic<long> numSounding{0}, numSilent{0};

private:
    Vst2Plugin& plugin;
    Signal input, out;
    std::atomic<bool> isStopped{false};
    std::thread audio;
};
} // namespace

TEST_F (HostCallOrder, ACallThatChangesNothingAnswersAtOnceWhileABlockIsInFlight)
{
    // The rate, block size and layout in force, or a resume while resumed: nothing to wait for.
    // Each answers as the effect does while the block is still held, and the block goes on.
    struct Case
    {
        const char* name;
        std::function<intptr_t (Vst2Plugin&)> call;
        intptr_t answer;
    };
    const Case cases[] = {
        {"the block size in force", [] (Vst2Plugin& p)
         { return p.dispatchRaw (effSetBlockSize, 0, blockSize, nullptr, 0.0f); },
         0},
        {"the rate in force", [] (Vst2Plugin& p)
         { return p.dispatchRaw (effSetSampleRate, 0, 0, nullptr, (float) sampleRate); },
         0},
        {"the layout in force", [] (Vst2Plugin& p)
         { return (intptr_t) p.setSpeakerArrangement (2, 2); },
         1},
        {"a resume while resumed", [] (Vst2Plugin& p)
         { return p.dispatchRaw (effMainsChanged, 0, 1, nullptr, 0.0f); },
         0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto plugin = loadPlugin (sampleRate, blockSize);
        ASSERT_NE (plugin, nullptr);
        ASSERT_TRUE (sounds (*plugin, sampleRate));

        HeldBlock block (*plugin, blockSize);
        ASSERT_TRUE (block.waitUntilHeld());
        CallOnAnotherThread call ([&]
                                  { return c.call (*plugin); });
        EXPECT_TRUE (waitUntil ("the call to return", [&]
                                { return call.hasReturned.load(); }));
        EXPECT_FALSE (block.hasEnded) << "the call waited for the block";
        EXPECT_EQ (call.answer, c.answer);

        block.release();
        EXPECT_GT (rms (block.join()[0], 0, blockSize), 0.01);
        EXPECT_TRUE (sounds (*plugin, sampleRate));
    }
}

TEST_F (HostCallOrder, CallsThatChangeNothingSilenceNoBlockAndARealChangeTakesEffectWithinAFewBlocks)
{
    // An interface thread that repeats the settings in force, as some hosts do on a timer, while
    // blocks run back to back: no block is silent. Then real changes: each takes effect while
    // only a few blocks sound, however the threads are scheduled (the median of the rounds).
    auto plugin = loadPlugin (sampleRate, blockSize);
    ASSERT_NE (plugin, nullptr);
    ASSERT_TRUE (sounds (*plugin, sampleRate));

    {
        BlocksBackToBack blocks (*plugin, blockSize);

        for (int round = 0; round < 2000 || blocks.numSounding + blocks.numSilent < 2000; ++round)
        {
            plugin->dispatchRaw (effSetBlockSize, 0, blockSize, nullptr, 0.0f);
            plugin->dispatchRaw (effSetSampleRate, 0, 0, nullptr, (float) sampleRate);
            plugin->setSpeakerArrangement (2, 2);
            plugin->dispatchRaw (effMainsChanged, 0, 1, nullptr, 0.0f);
        }

        blocks.stop();
        EXPECT_EQ (blocks.numSilent, 0) << "of " << blocks.numSounding + blocks.numSilent << " blocks";
    }

    // Long blocks: a waiter that is woken at the end of one finds the next already running.
    constexpr int longBlock = 8192;
    plugin = loadPlugin (sampleRate, longBlock);
    ASSERT_NE (plugin, nullptr);
    BlocksBackToBack blocks (*plugin, longBlock);
    ASSERT_TRUE (waitUntil ("blocks to run", [&]
                            { return blocks.numSounding > 10; }));
    std::vector<long> soundedDuringTheCall;

    for (int round = 0; round < 11; ++round)
    {
        const long before = blocks.numSounding;
        plugin->dispatchRaw (effSetSampleRate, 0, 0, nullptr, round % 2 == 0 ? 44100.0f : (float) sampleRate);
        soundedDuringTheCall.push_back (blocks.numSounding - before);
    }

    blocks.stop();
    std::sort (soundedDuringTheCall.begin(), soundedDuringTheCall.end());
    // The block in flight, the two that the call loses to, one that started meanwhile.
    EXPECT_LE (soundedDuringTheCall[soundedDuringTheCall.size() / 2], 4);
    EXPECT_GT (blocks.numSounding, 0);
}

TEST_F (HostCallOrder, ARateBlockSizeOrLayoutCallThatGaveUpIsMadeAtTheNextResume)
{
    // The host holds its own lock across the call, and the held block's time request takes it:
    // the call gives up and answers 0. The host then switches the effect off and on, and the
    // effect runs as the call asked.
    struct Case
    {
        const char* name;
        std::function<void (Vst2Plugin&)> call;
        std::function<void (Vst2Plugin&)> check;
    };
    const auto toneAt96000 = [] (Vst2Plugin& p)
    {
        Signal out;
        p.process (sineSignal (2, 9600, 9000.0, 96000.0, 0.5f), out, blockSize);
        return rms (out[0], 4800, 4800);
    };
    const Case cases[] = {
        {"a rate", [] (Vst2Plugin& p)
         { EXPECT_EQ (p.dispatchRaw (effSetSampleRate, 0, 0, nullptr, 96000.0f), 0); },
         [&] (Vst2Plugin& p)
         {
             auto clean = loadPlugin (96000.0, blockSize);
             ASSERT_NE (clean, nullptr);
             const double expected = toneAt96000 (*clean);
             EXPECT_NEAR (toneAt96000 (p), expected, 0.01 * expected);
         }},
        {"a mono layout", [] (Vst2Plugin& p)
         { EXPECT_FALSE (p.setSpeakerArrangement (1, 1)); },
         [] (Vst2Plugin& p)
         {
             EXPECT_EQ (reportedChannels (p, true), 1);
             EXPECT_EQ (reportedChannels (p, false), 1);
             Signal out;
             p.process (sineSignal (1, 4800, 440.0, sampleRate, 0.5f), out, blockSize);
             EXPECT_TRUE (allClean (out));
             EXPECT_GT (rms (out[0], 2400, 2400), 0.01);
         }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto plugin = loadPlugin (sampleRate, blockSize);
        ASSERT_NE (plugin, nullptr);
        ASSERT_TRUE (sounds (*plugin, sampleRate));

        EXPECT_TRUE (allClean (callWhileTheHostsLockHoldsABlock (*plugin, [&]
                                                                 { c.call (*plugin); })));

        plugin->suspend();
        plugin->resume();
        c.check (*plugin);
    }
}

TEST_F (HostCallOrder, ACloseThatGaveUpLeavesTheEffectRunningAndTheLibraryLoadedAfterTheHostUnloadsIt)
{
    // The host holds its own lock across effClose, and the held block's time request takes it:
    // the close gives up rather than free the effect under the block. The block then completes,
    // and the host unloads the library: the effect left behind keeps its threads running on the
    // library's code, which stays loaded.
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the effect left behind runs its threads through the process's exit, as JUCE's static objects go";
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
    GTEST_SKIP() << "the effect left behind runs its threads through the process's exit, as JUCE's static objects go";
#endif
#endif
    auto plugin = loadPlugin (sampleRate, blockSize);
    ASSERT_NE (plugin, nullptr);
    ASSERT_TRUE (sounds (*plugin, sampleRate));

    const auto out = callWhileTheHostsLockHoldsABlock (*plugin, [&]
                                                       { plugin->close (false); });
    EXPECT_TRUE (allClean (out));
    EXPECT_GT (rms (out[0], 0, out[0].size()), 0.01) << "the block in flight was processed";

    const long sleepsBefore = pluginThreadSleeps();
    ASSERT_GE (sleepsBefore, 0) << "the plug-in's threads run";
    plugin.reset(); // unloads the library

    std::ifstream maps ("/proc/self/maps");
    const std::string mapped ((std::istreambuf_iterator<char> (maps)), std::istreambuf_iterator<char>());
    EXPECT_NE (mapped.find (std::filesystem::path (QUAVEL_PLUGIN_PATH).filename().string()), std::string::npos) << "the library stays loaded";
    // Unloaded, its threads would crash the process at their next wake.
    EXPECT_TRUE (waitUntil ("the plug-in's threads to wake and sleep again", [&]
                            { return pluginThreadSleeps() > sleepsBefore + 3; }));
}
