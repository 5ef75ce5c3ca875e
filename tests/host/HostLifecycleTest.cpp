#include "HostFixture.h"
#include "OfflineRender.h"
#include "Vst2Abi.h"

#include <dlfcn.h>

#include <array>
#include <atomic>
#include <chrono>
#include <thread>

// An effect's life in a host that keeps it: switched on at one rate and given the final one while
// on, rendered offline more than once, closed and followed by another instance in the library the
// host keeps loaded, and given new layouts while its audio thread sends blocks longer than the
// prepared size.

namespace
{
constexpr int offlineBlockSize = 8192;
// VST 2.4's numbers; the fst header leaves effBeginLoadProgram unnamed.
constexpr int startProcessOpcode = 71;
constexpr int stopProcessOpcode = 72;
constexpr int beginLoadProgramOpcode = 76;

/** One render as a host does it that sets the rate while the effect is off: switched on at
    firstRate, then (when it differs) off again, the rate, and on. */
Signal cleanRender (Vst2Plugin& plugin, double firstRate, double rate, const Signal& input)
{
    plugin.setSampleRate (firstRate);
    plugin.resume();

    if (rate != firstRate)
    {
        plugin.suspend();
        plugin.setSampleRate (rate);
        plugin.resume();
    }

    Signal out;
    plugin.process (input, out, offlineBlockSize);
    plugin.suspend();
    return out;
}

/** One render in an offline editor's order: switched on at firstRate, the unchanged settings
    loaded, and only then the rate of the audio and the block size, while the effect is on. */
Signal offlineRender (Vst2Plugin& plugin, double firstRate, double rate, const Signal& input)
{
    plugin.setSampleRate (firstRate);
    plugin.resume();
    plugin.dispatchRaw (startProcessOpcode, 0, 0, nullptr, 0.0f);
    std::array<char, 256> chunkInfo{};
    plugin.dispatchRaw (beginLoadProgramOpcode, 0, 0, chunkInfo.data(), 0.0f);
    const auto settings = plugin.getChunk (true);
    EXPECT_FALSE (settings.empty());
    plugin.setChunk (settings.data(), settings.size(), true);
    plugin.setSampleRate (rate);
    plugin.setBlockSize (offlineBlockSize);

    Signal out;
    plugin.process (input, out, offlineBlockSize);
    plugin.dispatchRaw (stopProcessOpcode, 0, 0, nullptr, 0.0f);
    plugin.suspend();
    return out;
}

/** Holds the built plug-in's library loaded for as long as it lives, as a host does that keeps
    a library once it has loaded it, whatever instances it closes. */
class LibraryKeptLoaded
{
public:
    LibraryKeptLoaded()
        : handle (dlopen (QUAVEL_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL)) {}
    ~LibraryKeptLoaded()
    {
        if (handle != nullptr)
            dlclose (handle);
    }

    LibraryKeptLoaded (const LibraryKeptLoaded&) = delete;
    LibraryKeptLoaded& operator= (const LibraryKeptLoaded&) = delete;

    void* const handle;
};

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

/** A tenth of a second of a sine through the plug-in. */
Signal sineThrough (Vst2Plugin& plugin)
{
    Signal out;
    plugin.process (sineSignal (2, 4800, 440.0, sampleRate, 0.5f), out, blockSize);
    return out;
}

bool sounds (const Signal& out)
{
    return allClean (out) && rms (out[0], 2400, 2400) > 0.01 && rms (out[1], 2400, 2400) > 0.01;
}

bool isSilent (const Signal& out)
{
    for (const auto& channel : out)
        if (firstAbove (channel, 0.0f) >= 0)
            return false;

    return true;
}
} // namespace

using HostLifecycle = HostTest;

TEST_F (HostLifecycle, TheFinalRateSetWhileOnReplacesTheRateTheEffectWasSwitchedOnAt)
{
    struct Case
    {
        double firstRate, rate;
    };

    // A rate set back to the client's own 44100 is a change like any other.
    for (const auto& c : {Case{48000.0, 44100.0}, Case{96000.0, 44100.0}, Case{96000.0, 48000.0}})
    {
        SCOPED_TRACE (testing::Message() << "on at " << c.firstRate << " Hz, then " << c.rate << " Hz");
        const auto input = offlineInput (c.rate);

        auto clean = openPlugin (c.firstRate, offlineBlockSize);
        ASSERT_NE (clean, nullptr);
        const auto expected = cleanRender (*clean, c.firstRate, c.rate, input);

        auto offline = openPlugin (c.firstRate, offlineBlockSize);
        ASSERT_NE (offline, nullptr);
        const auto out = offlineRender (*offline, c.firstRate, c.rate, input);

        ASSERT_EQ (out.size(), expected.size());
        EXPECT_EQ (firstDifference (out, expected), -1) << "of " << input[0].size() << " samples";
        EXPECT_TRUE (allClean (out));
    }
}

TEST_F (HostLifecycle, EveryOfflineRenderInOneInstanceGivesTheCleanRender)
{
    // An editor that applies the effect again keeps the instance: each render switches it off and
    // on, loads the settings and processes. A host switch-on resets the filters, so each render
    // equals the clean one of an instance that went through as many renders.
    for (const double rate : {44100.0, 48000.0})
    {
        SCOPED_TRACE (testing::Message() << rate << " Hz");
        const auto input = offlineInput (rate);

        auto clean = openPlugin (44100.0, offlineBlockSize);
        auto offline = openPlugin (44100.0, offlineBlockSize);
        ASSERT_NE (clean, nullptr);
        ASSERT_NE (offline, nullptr);

        for (int render = 0; render < 3; ++render)
        {
            SCOPED_TRACE (testing::Message() << "render " << render);
            const auto expected = cleanRender (*clean, 44100.0, rate, input);
            const auto out = offlineRender (*offline, 44100.0, rate, input);

            ASSERT_EQ (out.size(), expected.size());
            EXPECT_EQ (firstDifference (out, expected), -1) << "of " << input[0].size() << " samples";
            EXPECT_TRUE (allClean (out));
        }
    }
}

TEST_F (HostLifecycle, AnInstanceOpenedAfterAnotherClosedInTheLoadedLibrarySoundsAndObeysTheHost)
{
    // A host keeps the library loaded and opens instances one after another: each new one takes
    // what the guard kept for a closed one. It renders as the first instance did, falls silent
    // when switched off and sounds again when switched on.
    struct Case
    {
        const char* name;
        bool closesBeforeTheNextOpens;
    };

    for (const auto& c : {Case{"each closed before the next opens", true}, Case{"each closed once the next is open", false}})
    {
        SCOPED_TRACE (c.name);
        const LibraryKeptLoaded library;
        ASSERT_NE (library.handle, nullptr) << dlerror();

        Signal firstRender;
        std::unique_ptr<Vst2Plugin> previous;

        for (int round = 0; round < 4; ++round)
        {
            SCOPED_TRACE (testing::Message() << "instance " << round);

            if (c.closesBeforeTheNextOpens)
                previous.reset();

            auto plugin = loadPlugin (sampleRate, blockSize);
            ASSERT_NE (plugin, nullptr);
            previous.reset();

            const auto render = sineThrough (*plugin);
            ASSERT_TRUE (sounds (render));

            if (round == 0)
                firstRender = render;
            else
                EXPECT_EQ (firstDifference (render, firstRender), -1);

            plugin->suspend();
            EXPECT_TRUE (isSilent (sineThrough (*plugin)));
            plugin->resume();
            EXPECT_TRUE (sounds (sineThrough (*plugin)));
            previous = std::move (plugin);
        }
    }
}

TEST_F (HostLifecycle, NewLayoutsFromAnotherThreadWhileBlocksLongerThanThePreparedSizeRunLeaveItFinite)
{
    // The host's interface thread offers every layout in turn while its audio thread sends stereo
    // blocks of two to four times the prepared size, which the guard processes in pieces: each
    // block runs in the layout the client holds, so no channel it reads is missing.
    constexpr int preparedSize = 32;
    constexpr int rounds = 100000;
    auto plugin = loadPlugin (sampleRate, preparedSize);
    ASSERT_NE (plugin, nullptr);

    std::atomic<bool> keepRunning{true};
    std::atomic<long> blocks{0}, unclean{0};

    std::thread audio ([&]
                       {
                           auto input = sineSignal (2, 4 * preparedSize, 1000.0, sampleRate, 0.5f);
                           std::vector<float> outLeft (input[0].size()), outRight (input[1].size());

                           for (int n = 2 * preparedSize; keepRunning; n = n < 4 * preparedSize ? n + 1 : 2 * preparedSize)
                           {
                               float* ins[] = {input[0].data(), input[1].data()};
                               float* outs[] = {outLeft.data(), outRight.data()};
                               plugin->processReplacing (ins, outs, n);

                               if (!allClean (Signal{outLeft, outRight}))
                                   ++unclean;

                               ++blocks;
                           } });

    const int layouts[][2] = {{1, 1}, {1, 2}, {2, 2}};

    // A second or two: slower builds (the sanitizers) stop at the time instead.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (2);

    for (int round = 0; (round < rounds && std::chrono::steady_clock::now() < end) || blocks < 100; ++round)
        plugin->setSpeakerArrangement (layouts[round % 3][0], layouts[round % 3][1]);

    keepRunning = false;
    audio.join();

    EXPECT_EQ (unclean, 0) << "of " << blocks << " blocks";
    plugin->setSpeakerArrangement (2, 2);
    EXPECT_TRUE (sounds (sineThrough (*plugin)));
}
