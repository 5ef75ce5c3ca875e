#include "HostFixture.h"
#include "HostThreads.h"
#include "OfflineRender.h"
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

namespace
{
struct Setting
{
    int index;
    float value;
};

/** The normalised value of every parameter, in host order. */
std::vector<float> parameterValues (Vst2Plugin& plugin)
{
    std::vector<float> values;

    for (int index = 0; index < HostIndex::count; ++index)
        values.push_back (plugin.getParameter (index));

    return values;
}

/** The offline editor's order up to its first block: switched on at 44100, the settings loaded
    (the chunk, then every parameter again), then the final rate and block size while on. */
void loadAsAnOfflineEditorDoes (Vst2Plugin& plugin, const std::vector<char>& settings, const std::vector<float>& values, double rate)
{
    plugin.resume();
    plugin.dispatchRaw (startProcessOpcode, 0, 0, nullptr, 0.0f);
    std::array<char, 256> chunkInfo{};
    plugin.dispatchRaw (beginLoadProgramOpcode, 0, 0, chunkInfo.data(), 0.0f);
    plugin.setChunk (settings.data(), settings.size(), true);

    for (int index = 0; index < HostIndex::count; ++index)
        plugin.setParameter (index, values[(size_t) index]);

    plugin.setSampleRate (rate);
    plugin.setBlockSize (offlineBlockSize);
}
} // namespace

TEST_F (OfflineHostOrder, SettingsLoadedBeforeTheFirstBlockSoundFromItsFirstSampleWithTheirLatency)
{
    // The render of the same settings loaded before the effect is switched on is the reference:
    // nothing glides in from the values the effect was switched on with, and the latency the
    // host reads before its first block is that of the settings.
    struct Case
    {
        const char* name;
        std::vector<Setting> settings;
        double rate;
    };
    const std::vector<Setting> louder{{HostIndex::input, 0.7f}, {HostIndex::mix, 0.7f}};
    const std::vector<Setting> quieterAndClean{{HostIndex::input, 0.7f}, {HostIndex::mix, 0.7f}, {HostIndex::output, 0.4f}, {HostIndex::softClip, 0.0f}};
    const std::vector<Setting> oversampled{{HostIndex::input, 0.7f}, {HostIndex::mix, 0.7f}, {HostIndex::oversampling, oversamplingValue (2)}};
    const std::vector<Setting> bandAndImpedance{{HostIndex::frequency, 0.5f}, {HostIndex::firstBand + 4, 0.8f}, {HostIndex::impedance, 0.9f}, {HostIndex::dspBypass, 0.0f}};

    for (const auto& c : {Case{"Input and Mix", louder, 44100.0}, Case{"Output and SoftClip too", quieterAndClean, 44100.0},
                          Case{"4X", oversampled, 44100.0}, Case{"4X", oversampled, 48000.0},
                          Case{"a band, Impedance and the DSP bypass", bandAndImpedance, 44100.0}, Case{"a band, Impedance and the DSP bypass", bandAndImpedance, 96000.0}})
    {
        SCOPED_TRACE (testing::Message() << c.name << " at " << c.rate << " Hz");
        const auto input = offlineInput (c.rate);

        auto clean = openPlugin (c.rate, offlineBlockSize);
        ASSERT_NE (clean, nullptr);

        for (const auto& setting : c.settings)
            clean->setParameter (setting.index, setting.value);

        const auto settings = clean->getChunk (true);
        const auto values = parameterValues (*clean);
        clean->resume();
        Signal expected;
        clean->process (input, expected, offlineBlockSize);

        auto offline = openPlugin (44100.0, offlineBlockSize);
        ASSERT_NE (offline, nullptr);
        loadAsAnOfflineEditorDoes (*offline, settings, values, c.rate);
        EXPECT_EQ (offline->initialDelay(), clean->initialDelay()) << "read before the first block";

        Signal out;
        offline->process (input, out, offlineBlockSize);
        EXPECT_EQ (firstDifference (out, expected), -1) << "of " << input[0].size() << " samples";
        EXPECT_TRUE (allClean (out));
    }
}

TEST_F (OfflineHostOrder, ALatencyChangedBeforeTheFirstBlockIsToldOnTheCallingThreadBeforeTheCallReturns)
{
    // "Oversampling" 4X loaded while on, before any block: the effect's latency holds the new
    // figure when the call returns, and the host was told (IO changed) from inside the call. A
    // host that switches the effect off and on again from its answer neither hangs nor waits.
    struct Case
    {
        const char* name;
        bool isChunk;    // otherwise the parameter is set
        bool reprepares; // the host suspends and resumes the effect from its answer
    };
    auto reference = openPlugin (44100.0, 512);
    ASSERT_NE (reference, nullptr);
    reference->setParameter (HostIndex::oversampling, oversamplingValue (2));
    const auto settings = reference->getChunk (true);
    reference->resume();
    const int latency = reference->initialDelay();
    ASSERT_GT (latency, 0);

    for (const auto& c : {Case{"a chunk", true, false}, Case{"the parameter", false, false}, Case{"a chunk", true, true}, Case{"the parameter", false, true}})
    {
        SCOPED_TRACE (testing::Message() << c.name << (c.reprepares ? ", the host prepares again in its answer" : ""));
        auto plugin = loadPlugin (44100.0, 512);
        ASSERT_NE (plugin, nullptr);
        ASSERT_EQ (plugin->initialDelay(), 0);

        struct Told
        {
            Vst2Plugin* plugin;
            bool reprepares;
            pid_t caller;
            std::atomic<int> onTheCaller{0}, latencyWhenTold{-1};
        } told{plugin.get(), c.reprepares, threadId(), {0}, {-1}};
        plugin->setOpcodeObserver ([] (void* context, int opcode)
                                   {
                                       auto& t = *static_cast<Told*> (context);

                                       if (!Vst2Plugin::isIoChangedOpcode (opcode))
                                           return;

                                       // JUCE tells the host again later from its message
                                       // thread, which this host leaves alone.
                                       if (threadId() != t.caller)
                                           return;

                                       ++t.onTheCaller;
                                       t.latencyWhenTold = t.plugin->initialDelay();

                                       if (t.reprepares)
                                       {
                                           t.plugin->dispatchRaw (effMainsChanged, 0, 0, nullptr, 0.0f);
                                           t.plugin->dispatchRaw (effMainsChanged, 0, 1, nullptr, 0.0f);
                                       } },
                                   &told);

        const auto start = std::chrono::steady_clock::now();

        if (c.isChunk)
            plugin->setChunk (settings.data(), settings.size(), true);
        else
            plugin->setParameter (HostIndex::oversampling, oversamplingValue (2));

        const auto took = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ (plugin->initialDelay(), latency);
        EXPECT_EQ (told.onTheCaller, 1);
        EXPECT_EQ (told.latencyWhenTold, latency);
        // The guard gives a call up after 4 s; an answer that waited that long would show here.
        EXPECT_LT (took, 3.0);

        Signal out;
        plugin->process (offlineInput (44100.0), out, 512);
        plugin->setOpcodeObserver (nullptr, nullptr);
        EXPECT_TRUE (allClean (out));
        EXPECT_EQ (plugin->initialDelay(), latency);
    }
}
