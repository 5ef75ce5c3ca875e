// quavel-host: inspects and times a VST2 effect through Vst2Plugin.
//   quavel-host info PLUGIN.so
//   quavel-host bench PLUGIN.so [--seconds S] [--rate HZ] [--block N] [--set INDEX=VALUE ...] [--repeat N]
//   quavel-host selftest PLUGIN.so   (two instances, processing, chunk round trip)
//   quavel-host stress PLUGIN.so [--quick] [--check NAME] [--shots FOLDER]   (QUAVEL_STRESS_QUICK=1 also means --quick)
//   quavel-host editor PLUGIN.so [--screenshot OUT.png] [--script FILE] [--do COMMANDS] [--audio] [--settle-ms MS]
//   quavel-host editor-bench PLUGIN.so [--idle-seconds S] [--reopens N]   (both under X11, e.g. xvfb-run)
// bench and editor-bench load the plug-in in a temporary data folder of their own, with
// notifications off (PrivateDataFolder), so that nothing of the user's changes what they time.

#include "EditorCommands.h"
#include "PrivateDataFolder.h"
#include "Stress.h"
#include "Vst2Plugin.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
constexpr double testSignalRmsDb = -18.0;
// A fixed seed means every run on every machine feeds the plug-in the same samples. It must be
// nonzero, because an xorshift state of zero stays zero forever.
constexpr uint32_t testSignalSeed = 20240601;

/** Seeded pink-ish noise (white noise through a three-pole pinking filter), one channel per entry,
    each scaled to testSignalRmsDb RMS. */
std::vector<std::vector<float>> makeTestSignal (int numChannels, size_t numSamples)
{
    // A negative channel count gives no channels, rather than turning into a huge size_t.
    std::vector<std::vector<float>> signal (static_cast<size_t> (std::max (numChannels, 0)), std::vector<float> (numSamples));
    // One state runs on across channels, so each channel gets a different stretch of noise instead
    // of a copy of the first.
    uint32_t state = testSignalSeed;

    for (size_t channel = 0; channel < signal.size(); ++channel)
    {
        double b0 = 0.0, b1 = 0.0, b2 = 0.0, sumSquares = 0.0;

        for (auto& sample : signal[channel])
        {
            // xorshift32: the same sequence on every platform, unlike std:: distributions.
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            // Maps the 32-bit state to [-1, 1): 0 gives -1, 2^31 gives 0, and 2^32-1 gives just
            // under 1.
            const double white = state / 2147483648.0 - 1.0;
            // Three one-pole sections with falling time constants are summed with a little of the
            // white noise, which tilts the spectrum down toward the high frequencies.
            b0 = 0.99765 * b0 + white * 0.0990460;
            b1 = 0.96300 * b1 + white * 0.2965164;
            b2 = 0.57000 * b2 + white * 1.0526913;
            const double pink = b0 + b1 + b2 + white * 0.1848;
            sample = static_cast<float> (pink);
            sumSquares += pink * pink;
        }

        // The max with 1 avoids dividing by zero when numSamples is 0. In that case sumSquares is
        // 0 and so is rms.
        const double rms = std::sqrt (sumSquares / static_cast<double> (std::max<size_t> (numSamples, 1)));
        // A channel that came out silent (rms 0) gets gain 0 and stays silent, instead of being
        // divided by zero.
        const double gain = rms > 0.0 ? std::pow (10.0, testSignalRmsDb / 20.0) / rms : 0.0;

        for (auto& sample : signal[channel])
            sample = static_cast<float> (sample * gain);
    }

    return signal;
}

// Counts only this thread's CPU time, so waiting and other processes do not inflate a benchmark.
// Work the plug-in hands to threads of its own is not counted either.
double threadCpuSeconds()
{
    timespec now{};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double> (now.tv_sec) + static_cast<double> (now.tv_nsec) * 1.0e-9;
}

// Returns null after printing the loader's error. Each caller then exits with code 1.
std::unique_ptr<Vst2Plugin> loadOrReport (const std::string& path)
{
    std::string error;
    auto plugin = Vst2Plugin::load (path, error);

    if (plugin == nullptr)
        std::fprintf (stderr, "cannot load %s: %s\n", path.c_str(), error.c_str());

    return plugin;
}

// Calls go in this order: open, sample rate, block size, a speaker arrangement built from the
// plug-in's own channel counts, then resume. The processing calls come only after resume.
void prepare (Vst2Plugin& plugin, double sampleRate, int blockSize)
{
    plugin.open();
    plugin.setSampleRate (sampleRate);
    plugin.setBlockSize (blockSize);
    plugin.setSpeakerArrangement (plugin.numInputs(), plugin.numOutputs());
    plugin.resume();
}

// Prepares the plug-in at 48 kHz with 512-sample blocks, then prints one key: value line per
// property and one tab-separated param line per parameter.
int runInfo (const std::string& path)
{
    auto plugin = loadOrReport (path);

    if (plugin == nullptr)
        return 1;

    prepare (*plugin, 48000.0, 512);
    std::printf ("file: %s\n", path.c_str());
    std::printf ("effect_name: %s\n", plugin->effectName().c_str());
    std::printf ("vendor: %s\n", plugin->vendorString().c_str());
    std::printf ("product: %s\n", plugin->productString().c_str());
    std::printf ("vendor_version: %d\n", plugin->vendorVersion());
    std::printf ("unique_id: %d (0x%08x)\n", plugin->uniqueId(), static_cast<unsigned> (plugin->uniqueId()));
    std::printf ("version: %d\n", plugin->version());
    std::printf ("vst_version: %d\n", plugin->vstVersion());
    std::printf ("category: %d\n", plugin->category());
    std::printf ("flags: 0x%x\n", static_cast<unsigned> (plugin->flags()));
    std::printf ("inputs: %d\noutputs: %d\n", plugin->numInputs(), plugin->numOutputs());
    std::printf ("initial_delay: %d\n", plugin->initialDelay());
    std::printf ("tail_size: %d\n", plugin->tailSize());
    std::printf ("programs: %d\nprogram_name: %s\n", plugin->numPrograms(), plugin->programName().c_str());
    std::printf ("params: %d\n", plugin->numParams());
    std::printf ("# param<TAB>index<TAB>name<TAB>label<TAB>display<TAB>value\n");

    for (int index = 0; index < plugin->numParams(); ++index)
        std::printf ("param\t%d\t%s\t%s\t%s\t%.6f\n", index, plugin->paramName (index).c_str(),
                     plugin->paramLabel (index).c_str(), plugin->paramDisplay (index).c_str(),
                     static_cast<double> (plugin->getParameter (index)));

    return 0;
}

struct BenchOptions
{
    double seconds = 10.0;
    double sampleRate = 48000.0;
    int blockSize = 256;
    int repeat = 1;
    // One (parameter index, normalised value) pair per --set, applied in the order given.
    std::vector<std::pair<int, float>> settings;
};

// Options start at argv[3], after the command and the path. Every flag takes a value, so a flag
// left last without one fails.
bool parseBenchOptions (int argc, char** argv, BenchOptions& options)
{
    for (int i = 3; i < argc; ++i)
    {
        const std::string flag = argv[i];

        if (i + 1 >= argc)
        {
            std::fprintf (stderr, "missing value after %s\n", flag.c_str());
            return false;
        }

        const std::string value = argv[++i];

        // For "--set 3=0.5", atoi stops at '=' and gives index 3, and strtof reads the 0.5 after
        // the '='. A --set without '=' falls through as an unknown option.
        if (flag == "--seconds")
            options.seconds = std::atof (value.c_str());
        else if (flag == "--rate")
            options.sampleRate = std::atof (value.c_str());
        else if (flag == "--block")
            options.blockSize = std::atoi (value.c_str());
        else if (flag == "--repeat")
            options.repeat = std::atoi (value.c_str());
        else if (flag == "--set" && value.find ('=') != std::string::npos)
            options.settings.emplace_back (std::atoi (value.c_str()), std::strtof (value.c_str() + value.find ('=') + 1, nullptr));
        else
        {
            std::fprintf (stderr, "unknown option %s %s\n", flag.c_str(), value.c_str());
            return false;
        }
    }

    // atof and atoi give 0 for unreadable text, so this check also catches a value like "--block
    // abc".
    if (options.seconds <= 0.0 || options.sampleRate <= 0.0 || options.blockSize <= 0 || options.repeat <= 0)
    {
        std::fprintf (stderr, "--seconds, --rate, --block and --repeat must be positive\n");
        return false;
    }

    return true;
}

int runBench (const std::string& path, const BenchOptions& options)
{
    auto plugin = loadOrReport (path);

    if (plugin == nullptr)
        return 1;

    prepare (*plugin, options.sampleRate, options.blockSize);
    std::printf ("effect_name: %s\n", plugin->effectName().c_str());
    std::printf ("rate=%g block=%d seconds=%g repeat=%d\n", options.sampleRate, options.blockSize, options.seconds, options.repeat);

    for (const auto& [index, value] : options.settings)
    {
        // The negated form also rejects NaN, because every comparison with NaN is false.
        if (index < 0 || index >= plugin->numParams() || !(value >= 0.0f && value <= 1.0f))
        {
            std::fprintf (stderr, "bad --set %d=%g (params: %d, values 0..1)\n", index, static_cast<double> (value), plugin->numParams());
            return 1;
        }

        plugin->setParameter (index, value);
        std::printf ("set %d=%g name=\"%s\" display=\"%s %s\"\n", index, static_cast<double> (value), plugin->paramName (index).c_str(),
                     plugin->paramDisplay (index).c_str(), plugin->paramLabel (index).c_str());
    }

    // For example, 10 s at 48000 Hz gives 480000 samples. At 1 s and 44100 Hz with 256-sample
    // blocks, there are 172 full blocks and a last block of 68 samples.
    const auto numSamples = static_cast<size_t> (std::llround (options.seconds * options.sampleRate));
    const auto blockLength = static_cast<size_t> (options.blockSize);
    // Keeps at least one output buffer, one block long, even for a plug-in that reports zero
    // outputs, so the pointer array is never empty. Every block writes over the same buffers.
    std::vector<std::vector<float>> outputs (static_cast<size_t> (std::max (plugin->numOutputs(), 1)), std::vector<float> (blockLength));
    // Holds at least one input pointer, like the outputs. It is filled again for each block from
    // the current signal offset.
    std::vector<float*> inPointers (static_cast<size_t> (std::max (plugin->numInputs(), 1)));
    std::vector<float*> outPointers;

    for (auto& channel : outputs)
        outPointers.push_back (channel.data());

    // The best (lowest) CPU time across repeats is kept, which is the run least disturbed by the
    // machine.
    double bestCpuSeconds = std::numeric_limits<double>::max();

    // Each run starts from the plug-in's state as the previous run left it, since nothing resets
    // it in between.
    for (int run = 0; run < options.repeat; ++run)
    {
        // Made afresh for every run, since a plug-in may write into its inputs.
        auto signal = makeTestSignal (std::max (plugin->numInputs(), 1), numSamples);
        const double start = threadCpuSeconds();

        for (size_t offset = 0; offset < numSamples; offset += blockLength)
        {
            for (size_t channel = 0; channel < inPointers.size(); ++channel)
                inPointers[channel] = signal[channel].data() + offset;

            // The min trims the last block to the samples that remain, e.g. 68 rather than 256.
            plugin->processReplacing (inPointers.data(), outPointers.data(), static_cast<int> (std::min (blockLength, numSamples - offset)));
        }

        bestCpuSeconds = std::min (bestCpuSeconds, threadCpuSeconds() - start);
    }

    // Example: 0.5 CPU seconds for 10 audio seconds prints 0.05 and a realtime factor of 20. A CPU
    // time of zero prints factor 0 rather than dividing by zero.
    const double audioSeconds = static_cast<double> (numSamples) / options.sampleRate;
    std::printf ("cpu_seconds_per_audio_second=%.6f realtime_factor=%.2f\n", bestCpuSeconds / audioSeconds,
                 bestCpuSeconds > 0.0 ? audioSeconds / bestCpuSeconds : 0.0);
    return 0;
}

// Compared as display text: a raw value the plug-in quantises (a choice, a switch) reads back
// unquantised from the instance it was set on, but comes back quantised from a chunk.
std::vector<std::string> allDisplays (const Vst2Plugin& plugin)
{
    std::vector<std::string> displays;

    for (int index = 0; index < plugin.numParams(); ++index)
        displays.push_back (plugin.paramDisplay (index));

    return displays;
}

// Returns the largest absolute difference over the common length. Different lengths start at
// infinity, so a length mismatch fails any threshold.
float maxDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    float difference = a.size() == b.size() ? 0.0f : std::numeric_limits<float>::infinity();

    for (size_t i = 0; i < std::min (a.size(), b.size()); ++i)
        difference = std::max (difference, std::abs (a[i] - b[i]));

    return difference;
}

// Prints ok or FAILED and passes the condition back, so callers can gather results with &= and
// keep running the later checks.
bool check (bool condition, const char* what)
{
    std::printf ("%s: %s\n", condition ? "ok" : "FAILED", what);
    return condition;
}

// Runs two instances through a chunk copy from the first to the second, then processes the same
// input at block sizes 256 and 100. Finally the first instance's original chunk is restored.
// Returns 0 only when every check passed.
int runSelftest (const std::string& path)
{
    auto first = loadOrReport (path);
    auto second = loadOrReport (path);

    if (first == nullptr || second == nullptr)
        return 1;

    prepare (*first, 48000.0, 256);
    prepare (*second, 48000.0, 256);
    bool isOk = check (first->effectName() == second->effectName(), "two instances report the same name");

    const auto originalDisplays = allDisplays (*first);
    // Saved before any parameter moves, so the last step can restore it and compare against
    // originalDisplays.
    const auto originalChunk = first->getChunk();

    // Moves a few parameters off their defaults so the chunk has something to carry.
    for (int index = 0; index < std::min (first->numParams(), 8); ++index)
    {
        // For example, 0.8 + 0.37 = 1.17 wraps to 0.17. The second instance gets 0.83, so the two
        // differ until the chunk arrives. Only the first 8 parameters are moved.
        const float moved = std::fmod (first->getParameter (index) + 0.37f, 1.0f);
        first->setParameter (index, moved);
        second->setParameter (index, 1.0f - moved);
    }

    const auto movedChunk = first->getChunk();

    // Without a chunk, the parameters are copied one by one, so the output comparison below still
    // compares equal settings.
    if (movedChunk.empty())
    {
        std::printf ("skipped: the plug-in gives no chunk\n");

        for (int index = 0; index < first->numParams(); ++index)
            second->setParameter (index, first->getParameter (index));
    }
    else
    {
        isOk &= check (second->setChunk (movedChunk.data(), movedChunk.size()), "chunk sent to the second instance");
        // This compares display text for the reason given above allDisplays.
        isOk &= check (allDisplays (*second) == allDisplays (*first), "second instance took the first one's chunk");
    }

    const auto signal = makeTestSignal (2, 48000);
    std::vector<std::vector<float>> firstOut, secondOut;
    first->process (signal, firstOut, 256);
    // 48000 samples split into 256-sample blocks end with a half block, while 100-sample blocks
    // divide them evenly. Only the block boundaries differ between the two runs.
    second->process (signal, secondOut, 100);
    // A different channel count counts as a difference of 1.0, which is far above the threshold
    // below.
    float outputDifference = firstOut.size() == secondOut.size() ? 0.0f : 1.0f;

    for (size_t channel = 0; channel < std::min (firstOut.size(), secondOut.size()); ++channel)
        outputDifference = std::max (outputDifference, maxDifference (firstOut[channel], secondOut[channel]));

    std::printf ("max output difference between instances: %g\n", static_cast<double> (outputDifference));
    isOk &= check (outputDifference < 1.0e-5f, "both instances give the same output in different block sizes");

    // Skipped when the plug-in gave no chunk at the start, because there is nothing to restore.
    if (!originalChunk.empty())
    {
        isOk &= check (first->setChunk (originalChunk.data(), originalChunk.size()), "original chunk restored");
        isOk &= check (allDisplays (*first) == originalDisplays, "restoring brings back every parameter");
    }

    // These counters come from the host callbacks the plug-in made to the first instance during
    // the run.
    std::printf ("automate=%d io_changed=%d begin_edit=%d end_edit=%d\n", first->automateCount(), first->ioChangedCount(),
                 first->beginEditCount(), first->endEditCount());
    first->close();
    first->close();
    first.reset();
    second.reset();
    std::printf ("selftest %s\n", isOk ? "passed" : "FAILED");
    return isOk ? 0 : 1;
}

int reportFolderFailure (const PrivateDataFolder& folder)
{
    std::fprintf (stderr, "quavel-host: %s\n", folder.error().c_str());
    return 1;
}

// Exit code 2, the same as for bad options. Failed loads and failed tests use 1.
int usage()
{
    std::fprintf (stderr, "usage: quavel-host info PLUGIN.so\n"
                          "       quavel-host bench PLUGIN.so [--seconds S] [--rate HZ] [--block N] [--set INDEX=VALUE ...] [--repeat N]\n"
                          "       quavel-host selftest PLUGIN.so\n"
                          "       quavel-host stress PLUGIN.so [--quick] [--check NAME] [--shots FOLDER]\n"
                          "       quavel-host editor PLUGIN.so [--screenshot OUT.png] [--script FILE] [--do COMMANDS] [--audio] [--settle-ms MS]\n"
                          "       quavel-host editor-bench PLUGIN.so [--idle-seconds S] [--reopens N]\n"
                          "%s",
                  editorScriptHelp);
    return 2;
}

// QUAVEL_STRESS_QUICK turns quick mode on when it is set, not empty and not "0". --quick can only
// turn it on. An empty onlyCheck runs every check, and an unknown name lists all the valid ones.
bool parseStressOptions (int argc, char** argv, StressOptions& options)
{
    const char* quick = std::getenv ("QUAVEL_STRESS_QUICK");
    options.isQuick = quick != nullptr && *quick != 0 && std::string (quick) != "0";

    for (int i = 3; i < argc; ++i)
    {
        const std::string flag = argv[i];

        if (flag == "--quick")
        {
            options.isQuick = true;
        }
        else if (flag == "--check" && i + 1 < argc)
        {
            options.onlyCheck = argv[++i];
        }
        else if (flag == "--shots" && i + 1 < argc)
        {
            options.shotFolder = argv[++i];
        }
        else
        {
            std::fprintf (stderr, "unknown option %s\n", flag.c_str());
            return false;
        }
    }

    const auto names = stressCheckNames();

    if (options.onlyCheck.empty() || std::find (names.begin(), names.end(), options.onlyCheck) != names.end())
        return true;

    std::fprintf (stderr, "unknown check %s; the checks are:", options.onlyCheck.c_str());

    for (const auto& name : names)
        std::fprintf (stderr, " %s", name.c_str());

    std::fprintf (stderr, "\n");
    return false;
}
} // namespace

// info and selftest need exactly the path. Any extra argument drops through to usage.
int main (int argc, char** argv)
{
    if (argc < 3)
        return usage();

    const std::string command = argv[1];
    const std::string path = argv[2];

    if (command == "info" && argc == 3)
        return runInfo (path);

    if (command == "selftest" && argc == 3)
        return runSelftest (path);

    if (command == "stress")
    {
        StressOptions options;
        return parseStressOptions (argc, argv, options) ? runStress (path, options) : 2;
    }

    if (command == "bench")
    {
        BenchOptions options;

        if (!parseBenchOptions (argc, argv, options))
            return 2;

        // The private folder exists only for the lifetime of runBench and is removed on return. If
        // it cannot be made, the bench never loads the plug-in.
        const PrivateDataFolder dataFolder;
        return dataFolder.error().empty() ? runBench (path, options) : reportFolderFailure (dataFolder);
    }

    if (command == "editor" || command == "editor-bench")
    {
        EditorOptions editorOptions;
        EditorBenchOptions benchOptions;

        if (command == "editor" ? !parseEditorOptions (argc, argv, editorOptions) : !parseEditorBenchOptions (argc, argv, benchOptions))
            return 2;

        // Line by line, so that what was printed before a crash in the plug-in is not lost.
        std::setvbuf (stdout, nullptr, _IOLBF, 0);
        // Only editor-bench gets a private data folder. The editor command runs against the user's
        // own data.
        std::unique_ptr<PrivateDataFolder> dataFolder;

        // The folder is created inside the condition, so it stays alive through runEditorBench.
        if (command == "editor-bench" && !(dataFolder = std::make_unique<PrivateDataFolder>())->error().empty())
            return reportFolderFailure (*dataFolder);

        auto plugin = loadOrReport (path);

        if (plugin == nullptr)
            return 1;

        // Both editor commands prepare the plug-in at 48 kHz with 256-sample blocks before opening
        // anything.
        prepare (*plugin, 48000.0, 256);
        return command == "editor" ? runEditor (*plugin, editorOptions) : runEditorBench (*plugin, benchOptions);
    }

    return usage();
}
