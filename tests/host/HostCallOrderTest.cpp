#include "AllocationGuard.h"
#include "HostFixture.h"
#include "Vst2Abi.h"

#include <atomic>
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
        int opcode;
        intptr_t value;
        float opt;
    };
    const Case cases[] = {
        {"suspend", effMainsChanged, 0, 0.0f},
        {"resume", effMainsChanged, 1, 0.0f},
        {"a new block size", effSetBlockSize, 64, 0.0f},
        {"a new sample rate", effSetSampleRate, 0, 96000.0f},
    };

    struct Reentry
    {
        const Case* call = nullptr;
        Vst2Plugin* plugin = nullptr;
        std::atomic<bool> isArmed{false};
        std::atomic<int> answers{0};
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto plugin = loadPlugin (sampleRate, blockSize);
        ASSERT_NE (plugin, nullptr);
        ASSERT_TRUE (sounds (*plugin, sampleRate));

        Reentry reentry;
        reentry.call = &c;
        reentry.plugin = plugin.get();
        plugin->setOpcodeObserver ([] (void* context, int opcode)
                                   {
                                       auto& r = *static_cast<Reentry*> (context);

                                       if (opcode == audioMasterGetTime && r.isArmed.exchange (false))
                                       {
                                           r.plugin->dispatchRaw (r.call->opcode, 0, r.call->value, nullptr, r.call->opt);
                                           ++r.answers;
                                       } },
                                   &reentry);
        reentry.isArmed = true;
        EXPECT_TRUE (sounds (*plugin, sampleRate));
        plugin->setOpcodeObserver (nullptr, nullptr);

        ASSERT_EQ (reentry.answers, 1) << "the plug-in asked for the time in no block";
        // Still resumed: the next blocks sound too.
        EXPECT_TRUE (sounds (*plugin, sampleRate));
    }
}
