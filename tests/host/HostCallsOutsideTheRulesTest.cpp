/*
 * Tests how the built VST2 plug-in answers host calls that break the format's rules. Each case
 * loads a fresh instance through the fixture's loadPlugin or openPlugin, makes the odd call
 * through the raw dispatcher or process entry points, and then checks the returned value. It also
 * checks that parameters and chunk are unchanged and that later processing stays finite and free
 * of denormals. Processing cases compare against a second instance given the same input in
 * ordinary 256-sample blocks. Other tests measure resident memory from /proc/self/status, look up
 * exported symbols with dlsym, and read the editor rectangle under a private X display.
 */
#include "HostFixture.h"
#include "PrivateXDisplay.h"
#include "Vst2Abi.h"

#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <limits>

// Calls a host may make against the VST2 rules (NULL pointers, negative counts, absurd sizes,
// blocks longer than it said): each gets a safe answer, and changes no value.

namespace
{
// A constexpr quiet NaN, passed both as a sample rate and as a content scale.
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
// The block size every instance is prepared with, and the length reference instances process in;
// long cases are written as multiples of it.
constexpr int blockSize = 256;

/** Every parameter's value and the bank chunk: what no refused call may change. */
struct PluginValues
{
    // One entry per host index, from 0 to numParams() - 1, so two snapshots compare element by
    // element with exact float equality.
    std::vector<float> parameters;
    std::vector<char> chunk;

    // Members initialise in declaration order, so the chunk is read in the initialiser list before
    // the body reads any parameter.
    explicit PluginValues (const Vst2Plugin& plugin)
        : chunk (plugin.getChunk())
    {
        // With HostIndex::count at 22, a plug-in reporting 22 parameters gives 22 entries.
        for (int i = 0; i < plugin.numParams(); ++i)
            parameters.push_back (plugin.getParameter (i));
    }
};

/** Loaded and resumed, with values that a refused call could only change. */
std::unique_ptr<Vst2Plugin> loadWithSettings()
{
    // loadPlugin opens, sets a stereo layout at 48 kHz with this block size, and resumes; it
    // returns null after recording a test failure if loading fails.
    auto plugin = loadPlugin (48000.0, blockSize);

    if (plugin != nullptr)
    {
        plugin->setParameter (HostIndex::mix, 0.3f);
        // firstBand is 1, so this sets host index 5.
        plugin->setParameter (HostIndex::firstBand + 4, 0.8f);
        plugin->setParameter (HostIndex::frequency, 0.5f);
    }

    return plugin;
}

// Returns a fresh Signal so callers can compare a result by value; the length of in decides how
// many samples are processed.
Signal outputOf (Vst2Plugin& plugin, const Signal& in, int processBlockSize)
{
    Signal out;
    plugin.process (in, out, processBlockSize);
    return out;
}

// Reads /proc/self/status one whitespace-separated token at a time and returns the number after
// "VmRSS:", which that file gives in kilobytes. It returns 0 when the file cannot be read or has
// no such line.
long residentKilobytes()
{
    std::ifstream status ("/proc/self/status");
    std::string key;

    // Tokens after keys that do not match are read as keys in later rounds; they never equal
    // "VmRSS:", so they are skipped.
    while (status >> key)
    {
        long value = 0;

        if (key == "VmRSS:" && status >> value)
            return value;
    }

    return 0;
}

/** Room for count values that ends where an unreadable page begins: a read past the last one
    faults at once. */
template <typename Value>
class ArrayBeforeAGuardPage
{
public:
    // Maps two read-write pages, makes the second unreadable, then points values at the last count
    // elements of the first page. With 4096-byte pages and two 8-byte pointers, values starts at
    // byte 4080. count * sizeof(Value) must fit in one page. If either system call fails, values
    // stays null and callers check get().
    explicit ArrayBeforeAGuardPage (size_t count)
    {
        const auto pageSize = (size_t) sysconf (_SC_PAGESIZE);
        mappedSize = 2 * pageSize;
        mapped = mmap (nullptr, mappedSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);

        if (mapped == MAP_FAILED || mprotect (static_cast<char*> (mapped) + pageSize, pageSize, PROT_NONE) != 0)
            return;

        values = reinterpret_cast<Value*> (static_cast<char*> (mapped) + pageSize - count * sizeof (Value));
    }

    // munmap runs whenever the mmap succeeded, even if mprotect failed afterwards.
    ~ArrayBeforeAGuardPage()
    {
        if (mapped != MAP_FAILED)
            munmap (mapped, mappedSize);
    }

    // A copy would hold the same mapping and unmap it a second time.
    ArrayBeforeAGuardPage (const ArrayBeforeAGuardPage&) = delete;
    ArrayBeforeAGuardPage& operator= (const ArrayBeforeAGuardPage&) = delete;

    Value* get() const noexcept { return values; }

private:
    // MAP_FAILED marks that nothing is mapped, so the destructor skips munmap.
    void* mapped = MAP_FAILED;
    size_t mappedSize = 0;
    Value* values = nullptr;
};

// Compares the first count samples exactly. Because ASSERT returns only from this helper, the
// first mismatch ends the comparison and is reported with its label and index.
void expectSameSamples (const std::vector<float>& actual, const std::vector<float>& expected, size_t count, const char* what)
{
    ASSERT_GE (actual.size(), count);
    ASSERT_GE (expected.size(), count);

    for (size_t i = 0; i < count; ++i)
        ASSERT_EQ (actual[i], expected[i]) << what << ", sample " << i;
}
} // namespace

using HostCallsOutsideTheRules = HostTest;

// Each case runs on its own freshly loaded instance. A case passes only if the call returns the
// expected value, leaves every parameter and the chunk as they were, and the instance still turns
// a sine into clean, non-silent output.
TEST_F (HostCallsOutsideTheRules, EachCallGetsASafeAnswerAndChangesNoValue)
{
    // A zeroed, non-null buffer, passed where a text, chunk data or speaker-arrangement pointer is
    // expected.
    char text[256]{};
    struct Case
    {
        const char* name;
        std::function<intptr_t (Vst2Plugin&)> call;
        intptr_t expected;
    };
    // Builds a closure that captures the dispatcher arguments by value, so each case keeps its own
    // call; opt defaults to 0.
    const auto dispatch = [] (int opcode, int index, intptr_t value, void* ptr, float opt = 0.0f)
    { return [=] (Vst2Plugin& p)
      { return p.dispatchRaw (opcode, index, value, ptr, opt); }; };
    // Each entry gives a trace name, the call to make, and the value the call must return.
    const Case cases[] = {
        // A NULL text asks whether the parameter exists.
        {"effString2Parameter with NULL on Frequency", dispatch (effString2Parameter, HostIndex::frequency, 0, nullptr), 1},
        {"effString2Parameter with NULL on Mix", dispatch (effString2Parameter, HostIndex::mix, 0, nullptr), 1},
        {"effString2Parameter with NULL on DSPBypass", dispatch (effString2Parameter, HostIndex::dspBypass, 0, nullptr), 1},
        {"effString2Parameter with NULL on index -1", dispatch (effString2Parameter, -1, 0, nullptr), 0},
        {"effString2Parameter with NULL on the index past the last", dispatch (effString2Parameter, HostIndex::count, 0, nullptr), 0},
        {"effString2Parameter with NULL on a huge index", dispatch (effString2Parameter, 1 << 30, 0, nullptr), 0},
        {"effCanDo with NULL", dispatch (effCanDo, 0, 0, nullptr), 0},
        {"effGetChunk with NULL", dispatch (effGetChunk, 0, 0, nullptr), 0},
        {"effGetChunk of the program with NULL", dispatch (effGetChunk, 1, 0, nullptr), 0},
        {"effGetInputProperties with NULL", dispatch (effGetInputProperties, 0, 0, nullptr), 0},
        {"effGetOutputProperties with NULL", dispatch (effGetOutputProperties, 1, 0, nullptr), 0},
        {"effGetSpeakerArrangement with NULL for both", dispatch (effGetSpeakerArrangement, 0, 0, nullptr), 0},
        {"effGetSpeakerArrangement with NULL for the input", dispatch (effGetSpeakerArrangement, 0, 0, text), 0},
        {"effEditGetRect with NULL", dispatch (effEditGetRect, 0, 0, nullptr), 0},
        {"effGetEffectName with NULL", dispatch (effGetEffectName, 0, 0, nullptr), 0},
        {"effGetVendorString with NULL", dispatch (effGetVendorString, 0, 0, nullptr), 0},
        {"effGetProductString with NULL", dispatch (effGetProductString, 0, 0, nullptr), 0},
        {"effGetProgramNameIndexed with NULL", dispatch (effGetProgramNameIndexed, 0, 0, nullptr), 0},
        // JUCE already answers these safely; they stay so.
        {"effGetParamName with NULL", dispatch (effGetParamName, HostIndex::mix, 0, nullptr), 0},
        {"effGetParamLabel with NULL", dispatch (effGetParamLabel, HostIndex::mix, 0, nullptr), 0},
        {"effGetParamDisplay with NULL", dispatch (effGetParamDisplay, HostIndex::mix, 0, nullptr), 0},
        {"effGetProgramName with NULL", dispatch (effGetProgramName, 0, 0, nullptr), 0},
        {"effSetProgramName with NULL", dispatch (effSetProgramName, 0, 0, nullptr), 0},
        {"effSetChunk with NULL", dispatch (effSetChunk, 0, 100, nullptr), 0},
        {"effSetChunk with a negative size", dispatch (effSetChunk, 0, -1, text), 0},
        {"effGetParamName of index -1", dispatch (effGetParamName, -1, 0, text), 0},
        {"effString2Parameter on the index past the last", dispatch (effString2Parameter, HostIndex::count, 0, text), 0},
        {"setParameter and getParameter of indices out of range", [] (Vst2Plugin& p)
         {
             // Index -1 and HostIndex::count (22) both lie outside 0..21.
             p.setParameterRaw (-1, 1.0f);
             p.setParameterRaw (HostIndex::count, 1.0f);
             // The sum is truncated to an integer, so expected 0 holds for any sum strictly
             // between -1 and 1, such as 0.0f + 0.0f.
             return (intptr_t) (p.getParameterRaw (-1) + p.getParameterRaw (HostIndex::count));
         },
         0},
        // The tail size is the tail's seconds times the rate.
        {"a NaN sample rate, then the tail size", [] (Vst2Plugin& p)
         {
             // effSetSampleRate carries the rate in the opt argument, not in value.
             p.dispatchRaw (effSetSampleRate, 0, 0, nullptr, notANumber);
             return (intptr_t) p.tailSize();
         },
         0},
        {"an infinite sample rate, then a resume and the tail size", [] (Vst2Plugin& p)
         {
             p.dispatchRaw (effSetSampleRate, 0, 0, nullptr, std::numeric_limits<float>::infinity());
             // Suspending and resuming makes the instance prepare again at the infinite rate
             // before the tail size is read.
             p.suspend();
             p.resume();
             return (intptr_t) p.tailSize();
         },
         0},
        {"block size -1, then a resume", [] (Vst2Plugin& p)
         {
             p.suspend();
             // effSetBlockSize carries the size in value; -1 is passed as intptr_t.
             p.dispatchRaw (effSetBlockSize, 0, -1, nullptr, 0.0f);
             p.resume();
             // The call itself has nothing to answer, so only the state and audio checks after it
             // decide this case.
             return (intptr_t) 0;
         },
         0},
        {"block size 0, then a resume", [] (Vst2Plugin& p)
         {
             p.suspend();
             p.dispatchRaw (effSetBlockSize, 0, 0, nullptr, 0.0f);
             p.resume();
             return (intptr_t) 0;
         },
         0},
    };

    // A fresh instance per case keeps one case's odd state from reaching the next.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto plugin = loadWithSettings();
        ASSERT_NE (plugin, nullptr);
        const PluginValues before (*plugin);
        // Requires a non-empty chunk, so that an unchanged chunk is a real check.
        ASSERT_FALSE (before.chunk.empty());

        EXPECT_EQ (c.call (*plugin), c.expected);

        const PluginValues after (*plugin);
        EXPECT_EQ (after.parameters, before.parameters);
        EXPECT_EQ (after.chunk, before.chunk);

        // 4800 samples is 0.1 s at 48 kHz: a 440 Hz sine at amplitude 0.5 on both channels,
        // processed in 256-sample blocks.
        const auto out = outputOf (*plugin, sineSignal (2, 4800, 440.0, 48000.0, 0.5f), blockSize);
        EXPECT_TRUE (allClean (out));
        // A positive RMS on the left channel shows the instance still produces sound after the
        // call.
        EXPECT_GT (rms (out[0], 0, 4800), 0.0);
    }
}

TEST_F (HostCallsOutsideTheRules, AHugeBlockSizeIsPreparedWithinBoundedMemory)
{
    // Left unresumed by openPlugin; one resume and suspend at 256 samples makes the normal
    // allocations happen before the baseline is read.
    auto plugin = openPlugin (48000.0, blockSize);
    ASSERT_NE (plugin, nullptr);
    plugin->resume();
    plugin->suspend();
    const long residentBefore = residentKilobytes();

    // 1 << 20 is 1,048,576 samples.
    plugin->setBlockSize (1 << 20);
    // Resident growth from here must stay under 512 * 1024 kB, that is 512 MiB.
    plugin->resume();

    // Unclamped, the client and the processor size their buffers for 2^20 samples: gigabytes.
    EXPECT_LT (residentKilobytes() - residentBefore, 512L * 1024L);
    // A single 32,768-sample block, longer than the first prepared size but shorter than the size
    // now set.
    const auto out = outputOf (*plugin, sineSignal (2, 1 << 15, 440.0, 48000.0, 0.5f), 1 << 15);
    EXPECT_TRUE (allClean (out));
}

TEST_F (HostCallsOutsideTheRules, OddChannelPointersAndCountsGiveWhatNormalBlocksGive)
{
    // Each case calls processReplacing (or processDoubleReplacing) once with blockLength samples;
    // the outputs are then compared with what normal 256-sample blocks of the same input give.
    enum class Outputs
    {
        // Inputs in buffers 0 and 1, outputs in buffers 2 and 3.
        separate,
        // The outputs are the input buffers themselves.
        inPlace,
        // Both output pointers name buffer 2.
        sameBuffer,
        // The right output pointer is null.
        rightNull,
    };
    enum class Expect
    {
        bothChannels,
        rightChannelOnly, // two outputs in one buffer: the right channel is written last
        leftChannelOnly,
        leftInputAloneOnBothChannels, // a NULL right input reads as silence
        // Every output sample keeps what the host put there.
        untouched,
    };
    struct Case
    {
        const char* name;
        // Passed unchanged to the process call, so it may be -1 or 0.
        int blockLength;
        Outputs outputs;
        bool isRightInputNull;
        // Replaces whole channel arrays with null.
        bool areArraysNull;
        Expect expect;
    };
    const Case cases[] = {
        {"a block three times the set size", 3 * blockSize, Outputs::separate, false, false, Expect::bothChannels},
        {"a long block in place", 3 * blockSize + 17, Outputs::inPlace, false, false, Expect::bothChannels},
        {"a long block with both outputs in one buffer", 3 * blockSize, Outputs::sameBuffer, false, false, Expect::rightChannelOnly},
        {"a long block with a NULL right output", 5 * blockSize, Outputs::rightNull, false, false, Expect::leftChannelOnly},
        {"a NULL right input", blockSize, Outputs::separate, true, false, Expect::leftInputAloneOnBothChannels},
        {"a long block with a NULL right input", 3 * blockSize, Outputs::separate, true, false, Expect::leftInputAloneOnBothChannels},
        {"-1 samples", -1, Outputs::separate, false, false, Expect::untouched},
        {"0 samples", 0, Outputs::separate, false, false, Expect::untouched},
        {"-1 samples in place", -1, Outputs::inPlace, false, false, Expect::untouched},
        {"NULL channel arrays", blockSize, Outputs::separate, false, true, Expect::untouched},
    };
    // Fills every buffer before the call, so a sample nobody wrote still reads 0.125.
    constexpr float untouchedValue = 0.125f;

    // Each case runs once through processReplacing and once through processDoubleReplacing.
    for (const bool isDouble : {false, true})
        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << c.name << (isDouble ? ", double precision" : ""));
            auto plugin = loadWithSettings();
            // Built with the same settings, so any difference in output comes from the odd call
            // alone.
            auto reference = loadWithSettings();
            ASSERT_NE (plugin, nullptr);
            ASSERT_NE (reference, nullptr);

            // At least one sample, so buffers exist when blockLength is -1 or 0: -1 gives length
            // 1.
            const int length = std::max (c.blockLength, 1);
            auto input = noiseSignal (2, length, 0.5f, 7);

            // The reference then sees zeros where the tested instance gets a null right input.
            if (c.isRightInputNull)
                std::fill (input[1].begin(), input[1].end(), 0.0f);

            // For a block of 3 * 256 + 17 = 785 samples, the reference gets three full blocks and
            // then 17 samples.
            const Signal expected = outputOf (*reference, input, blockSize);

            // The buffers the host hands over, in the precision of the call.
            std::vector<std::vector<double>> buffers (4, std::vector<double> ((size_t) length, untouchedValue));
            // Both precisions hold the same four buffers, so either run starts from identical
            // data.
            std::vector<std::vector<float>> floatBuffers (4, std::vector<float> ((size_t) length, untouchedValue));

            // The two input buffers get the input; output buffers 2 and 3 keep 0.125.
            for (size_t ch = 0; ch < 2; ++ch)
                for (size_t i = 0; i < (size_t) length; ++i)
                    buffers[ch][i] = floatBuffers[ch][i] = input[ch][i];

            // The sample type comes from the element type of the store, so one body serves both
            // precisions.
            const auto run = [&] (auto& store)
            {
                using Sample = std::remove_reference_t<decltype (store[0][0])>;
                Sample* ins[2] = {store[0].data(), c.isRightInputNull ? nullptr : store[1].data()};
                Sample* outs[2] = {store[2].data(), store[3].data()};

                // In place, left uses buffer 0 and right uses buffer 1 for both input and output,
                // leaving buffers 2 and 3 out of the call.
                if (c.outputs == Outputs::inPlace)
                {
                    outs[0] = ins[0];
                    outs[1] = store[1].data();
                    ins[1] = c.isRightInputNull ? nullptr : outs[1];
                }
                else if (c.outputs == Outputs::sameBuffer)
                    outs[1] = outs[0];
                else if (c.outputs == Outputs::rightNull)
                    outs[1] = nullptr;

                // Picks the double or float entry point at compile time from Sample.
                const auto call = [&] (Sample** i, Sample** o)
                {
                    if constexpr (std::is_same_v<Sample, double>)
                        plugin->processDoubleReplacingRaw (i, o, c.blockLength);
                    else
                        plugin->processReplacingRaw (i, o, c.blockLength);
                };

                // Null input array, null output array, or both: none of the three calls may write
                // any output buffer.
                if (c.areArraysNull)
                {
                    call (nullptr, nullptr);
                    call (ins, nullptr);
                    call (nullptr, outs);
                }
                else
                {
                    call (ins, outs);
                }

                // Reads back through the output pointers; with a null right output, the right
                // channel is read from the left output instead.
                Signal got (2, std::vector<float> ((size_t) length));

                for (size_t ch = 0; ch < 2; ++ch)
                    for (size_t i = 0; i < (size_t) length; ++i)
                        got[ch][i] = (float) outs[ch == 1 && outs[1] == nullptr ? 0 : ch][i];

                return got;
            };

            // The lambda is generic, so each branch instantiates its own Sample type.
            const Signal got = isDouble ? run (buffers) : run (floatBuffers);
            EXPECT_TRUE (allClean (got));

            // Quavel processes in single precision only: JUCE's client passes double blocks
            // through untouched, so only the float path's numbers are compared.
            if (isDouble && c.expect != Expect::untouched)
                continue;

            // For the -1 and 0 cases length is 1, so the single sample at index 0 is checked.
            const auto n = (size_t) length;

            switch (c.expect)
            {
                case Expect::bothChannels:
                case Expect::leftInputAloneOnBothChannels:
                    expectSameSamples (got[0], expected[0], n, "left");
                    expectSameSamples (got[1], expected[1], n, "right");
                    break;
                // The shared buffer is compared with the reference's right channel.
                case Expect::rightChannelOnly:
                    expectSameSamples (got[0], expected[1], n, "the shared buffer");
                    break;
                case Expect::leftChannelOnly:
                    expectSameSamples (got[0], expected[0], n, "left");
                    break;
                // In place, the untouched buffer still holds the left input; otherwise it holds
                // 0.125.
                case Expect::untouched:
                    for (size_t i = 0; i < n; ++i)
                        ASSERT_EQ (got[0][i], c.outputs == Outputs::inPlace ? (float) input[0][i] : untouchedValue) << "sample " << i;
                    break;
            }

            // The instance goes on as normal blocks of the same audio would have it.
            const auto tail = noiseSignal (2, 4 * blockSize, 0.5f, 8);
            // Four further 256-sample blocks of new noise; only their cleanliness is checked.
            EXPECT_TRUE (allClean (outputOf (*plugin, tail, blockSize)));
        }
}

TEST_F (HostCallsOutsideTheRules, OnlyTheTwoEntryPointsAreExportedAndMainIsGuardedToo)
{
    // A separate dlopen of the same file, used only to look up exported names.
    void* handle = dlopen (QUAVEL_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE (handle, nullptr) << dlerror();
    EXPECT_NE (dlsym (handle, "VSTPluginMain"), nullptr);
    // main and VSTPluginMain must resolve to the same address.
    EXPECT_EQ (dlsym (handle, "main"), dlsym (handle, "VSTPluginMain"));
    EXPECT_EQ (dlsym (handle, "juceVstPluginMain"), nullptr);
    // A function of the plug-in's own, exported before the guard came.
    EXPECT_EQ (dlsym (handle, "_ZN10SharedData13getSharedDataEv"), nullptr);
    dlclose (handle);

    std::string error;
    // An instance created through main must give the same answers to null arguments as one created
    // through VSTPluginMain.
    auto plugin = Vst2Plugin::loadThrough (QUAVEL_PLUGIN_PATH, "main", error);
    ASSERT_NE (plugin, nullptr) << error;
    plugin->open();
    EXPECT_EQ (plugin->dispatchRaw (effCanDo, 0, 0, nullptr, 0.0f), 0);
    EXPECT_EQ (plugin->dispatchRaw (effString2Parameter, HostIndex::mix, 0, nullptr, 0.0f), 1);
    // A freshly opened instance reports exactly 1.0 for mix, so the null string call changed
    // nothing.
    EXPECT_EQ (plugin->getParameter (HostIndex::mix), 1.0f);
}

TEST_F (HostCallsOutsideTheRules, AMonoLayoutReadsOnlyTheChannelsItAccepted)
{
    // The host's channel arrays hold exactly the accepted layout's pointers and end where an
    // unreadable page begins.
    struct Case
    {
        const char* name;
        // One or two outputs after a single input.
        int numOuts;
        int blockLength;
        // Suspended before processing: the output must then be silence.
        bool isSuspended;
        bool isOfferedARefusedLayout = false; // 2 in and 1 out, after the mono layout was accepted
    };
    const Case cases[] = {
        {"1 in, 1 out", 1, blockSize, false},
        {"1 in, 2 out", 2, blockSize, false},
        {"1 in, 1 out, a block processed in pieces", 1, 3 * blockSize + 17, false},
        {"1 in, 2 out, a block processed in pieces", 2, 3 * blockSize, false},
        {"1 in, 1 out, suspended", 1, blockSize, true},
        {"1 in, 2 out, suspended", 2, blockSize, true},
        {"1 in, 1 out, then 2 in and 1 out refused", 1, blockSize, false, true},
    };
    constexpr float untouchedValue = 0.125f;

    for (const bool isDouble : {false, true})
        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << c.name << (isDouble ? ", double precision" : ""));
            // Both instances are built the same way, so the reference shares the layout, including
            // any refused offer.
            const auto openMono = [&c]
            {
                auto plugin = openPlugin (48000.0, blockSize);

                if (plugin != nullptr)
                {
                    // setSpeakerArrangement returns whether the plug-in accepted the layout.
                    EXPECT_TRUE (plugin->setSpeakerArrangement (1, c.numOuts));

                    if (c.isOfferedARefusedLayout)
                        EXPECT_FALSE (plugin->setSpeakerArrangement (2, 1));

                    // Resumed before the parameters are set, which reuses the values
                    // loadWithSettings gives.
                    plugin->resume();
                    plugin->setParameter (HostIndex::mix, 0.3f);
                    plugin->setParameter (HostIndex::firstBand + 4, 0.8f);
                }

                return plugin;
            };
            auto plugin = openMono();
            auto reference = openMono();
            ASSERT_NE (plugin, nullptr);
            ASSERT_NE (reference, nullptr);

            // One channel of noise with seed 9, matching the single accepted input.
            const auto input = noiseSignal (1, c.blockLength, 0.5f, 9);
            // Expected silence has numOuts channels; otherwise the one-channel reference output is
            // used.
            Signal expected = c.isSuspended ? silence (c.numOuts, c.blockLength) : outputOf (*reference, input, blockSize);

            if (c.isSuspended)
                plugin->suspend();

            // The argument is a zero whose only use is to fix Sample.
            const auto run = [&] (auto zero)
            {
                using Sample = decltype (zero);
                std::vector<Sample> in (input[0].begin(), input[0].end());
                std::vector<std::vector<Sample>> out ((size_t) c.numOuts, std::vector<Sample> ((size_t) c.blockLength, untouchedValue));
                // ins has room for one pointer and outs for numOuts, each ending at the guard
                // page, so reading ins[1] or outs[numOuts] stops the test process with a signal.
                ArrayBeforeAGuardPage<Sample*> ins (1), outs ((size_t) c.numOuts);
                EXPECT_NE (ins.get(), nullptr);
                EXPECT_NE (outs.get(), nullptr);
                Signal got;

                // If a mapping failed, an empty result is returned, which the size assertion after
                // the run reports.
                if (ins.get() == nullptr || outs.get() == nullptr)
                    return got;

                ins.get()[0] = in.data();

                for (int ch = 0; ch < c.numOuts; ++ch)
                    outs.get()[ch] = out[(size_t) ch].data();

                if constexpr (std::is_same_v<Sample, double>)
                    plugin->processDoubleReplacingRaw (ins.get(), outs.get(), c.blockLength);
                else
                    plugin->processReplacingRaw (ins.get(), outs.get(), c.blockLength);

                // Converts each output buffer to float; in double precision the samples are
                // narrowed.
                for (const auto& channel : out)
                    got.emplace_back (channel.begin(), channel.end());

                return got;
            };
            const Signal got = isDouble ? run (0.0) : run (0.0f);
            ASSERT_EQ (got.size(), (size_t) c.numOuts);
            EXPECT_TRUE (allClean (got));

            // JUCE's client passes double blocks through untouched: only their silence is compared.
            if (isDouble && !c.isSuspended)
                continue;

            // With two outputs, channel 1 is compared with the reference's second output channel.
            for (int ch = 0; ch < c.numOuts; ++ch)
                expectSameSamples (got[(size_t) ch], expected[(size_t) ch], (size_t) c.blockLength, ch == 0 ? "left" : "right");
        }
}

// Cases run in order on one editor, for each of three stored window scales. Each asks for a
// content scale through the vendor-specific opcode and then checks that the editor rectangle is
// the stored size times the scale now in effect.
TEST (HostContentScale, AScaleOutsideTheEditorsRangeIsRefusedAndTheEditorRectangleStaysItsSize)
{
    struct Case
    {
        const char* name;
        float scale;
        intptr_t answer;
        float scaleAfter; // the content scale in effect once the call is made
    };
    constexpr float infinity = std::numeric_limits<float>::infinity();
    // In order, on one editor: each refused scale after an accepted one leaves that one in effect.
    const Case cases[] = {
        {"1.5", 1.5f, 1, 1.5f},
        {"NaN", notANumber, 0, 1.5f},
        {"infinity", infinity, 0, 1.5f},
        {"minus infinity", -infinity, 0, 1.5f},
        {"0", 0.0f, 0, 1.5f},
        {"-1", -1.0f, 0, 1.5f},
        {"1000", 1000.0f, 0, 1.5f},
        {"just above the largest", 4.01f, 0, 1.5f},
        {"just below the smallest", 0.49f, 0, 1.5f},
        {"the largest", 4.0f, 1, 4.0f},
        {"the smallest", 0.5f, 1, 0.5f},
        {"2", 2.0f, 1, 2.0f},
        {"1", 1.0f, 1, 1.0f},
    };
    std::string error;
    // Both the private X display and keeping it open must succeed before any editor size is read.
    ASSERT_TRUE (usePrivateXDisplay (error) && keepXDisplayOpen (error)) << error;
    const intptr_t contentScaleIndex = 0x50726553; // 'PreS'
    const intptr_t contentScaleValue = 0x41654373; // 'AeCs'

    // The editor's own size at the window scale a user's earlier session stored.
    for (const double windowScale : {0.5, 1.0, 2.0})
    {
        // A new data folder per window scale gives each instance only the settings file written
        // here.
        SCOPED_TRACE (testing::Message() << "window scale " << windowScale);
        TempDataFolder folder;
        const auto settings = folder.get() / "Zembrot" / "Settings";
        std::filesystem::create_directories (settings);
        // The settings file is written before loading, so the instance reads the stored window
        // scale when it loads.
        std::ofstream (settings / "Quavel.zbs") << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Quavel_GLOBAL_SETTINGS WindowSize=\"" << windowScale << "\"/>\n";
        auto plugin = loadPlugin();
        ASSERT_NE (plugin, nullptr);
        // 480 x 595 times the window scale, truncated: 0.5 gives 240 x 297.
        const int width = (int) (480 * windowScale), height = (int) (595 * windowScale);

        // scaleAfter carries over between cases: a refused scale keeps the last accepted one.
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.name);
            // The two tags go in index and value and the scale goes in opt; the answer is 1 when
            // the scale is accepted and 0 when it is refused.
            EXPECT_EQ (plugin->dispatchRaw (effVendorSpecific, (int) contentScaleIndex, contentScaleValue, nullptr, c.scale), c.answer);

            ERect* rect = nullptr;
            // effEditGetRect stores a pointer to the plug-in's rectangle in rect.
            plugin->dispatchRaw (effEditGetRect, 0, 0, &rect, 0.0f);
            ASSERT_NE (rect, nullptr);
            EXPECT_EQ (rect->top, 0);
            EXPECT_EQ (rect->left, 0);
            // The editor's fixed aspect ratio may round its own size by a pixel, which the scale multiplies.
            EXPECT_NEAR (rect->right - rect->left, width * c.scaleAfter, c.scaleAfter + 1.0f);
            EXPECT_NEAR (rect->bottom - rect->top, height * c.scaleAfter, c.scaleAfter + 1.0f);
        }
    }
}
