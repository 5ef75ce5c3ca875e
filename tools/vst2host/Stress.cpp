/*
 * Runs a fixed table of stress checks against a VST2 effect, each normally in a forked child, so
 * that a crash, a hang or a sanitizer report fails only that check. The checks open and close
 * instances, vary sample rates and block sizes, feed hostile audio and damaged chunks, and drive
 * audio, parameters and state from several threads at once. Each check reports through
 * StressProblems. The child passes its last step and its result to the runner through a
 * CheckStatus in memory shared with mmap. runStress walks the table, prints PASS or FAIL for each
 * check, and returns 0 only when at least one check ran and none failed.
 */
#include "Stress.h"

#include "StressCheck.h"
#include "TextFormat.h"
#include "Vst2Plugin.h"
#include "WaitDeadline.h"

#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#include <strings.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// Defined under AddressSanitizer or ThreadSanitizer, detected through either compiler's way of
// telling. It raises the time limit of each check and is reported by isSanitizedBuild.
#define QUAVEL_STRESS_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define QUAVEL_STRESS_SANITIZED 1
#endif
#endif

namespace
{
using Clock = std::chrono::steady_clock;

constexpr double defaultRate = 48000.0;
constexpr int defaultBlockSize = 512;
// The largest block the rates-and-blocks check sends; the varied instance's buffers are sized to
// it.
constexpr int maxBlockSize = 8192;
// Below Nyquist at every rate tried, and on no FFT bin.
constexpr double sineHz = 997.0;
constexpr double twoPi = 6.283185307179586;
// A peak of 0.5 gives an RMS of 0.5 / √2 ≈ 0.354, which is 20·log10(0.354) ≈ -9 dBFS, the level
// the silence messages name.
constexpr float sineAmplitude = 0.5f;
// -60 dBFS RMS: far below the -9 dBFS test sine, far above rounding noise.
constexpr double silentRms = 1.0e-3;
// The same signal in other block sizes may differ only by rounding.
constexpr float blockSizeTolerance = 1.0e-4f;
// Only the first 60 problems of a check are printed; count keeps growing past that, so the summary
// still gives the full number.
constexpr int maxLoggedProblems = 60;
// Five evenly spaced parameter values are tried for oversampling: 0, 0.25, 0.5, 0.75 and 1.
constexpr int numOversamplingChoices = 5;
constexpr const char* oversamplingName = "Oversampling";
constexpr int programChunksFlag = 1 << 5; // effFlagsProgramChunks

// A bound for a hang, not a speed: the open-close check closes from a thread of the lowest class
// on one core, which takes 8 s on an idle machine and up to 100 s beside a build on every core.
#if defined(QUAVEL_STRESS_SANITIZED)
constexpr int checkTimeLimitSeconds = 800;
#else
constexpr int checkTimeLimitSeconds = 300;
#endif

/** What a check's process tells the runner; shared with it, so it survives a crash. */
struct CheckStatus
{
    // Fixed-size char arrays rather than std::string, because the struct lives in anonymous shared
    // memory and its text must sit inline for the other process to read.
    char step[512];
    // Set to 1 only after a check has run to its end and its reason and verdict are written; 0
    // tells the runner the check crashed, hung or exited early.
    int hasResult;
    int hasPassed;
    char reason[2048];
};

// status points at this in-process copy until runStress points it at shared memory, which happens
// only when mmap succeeds.
CheckStatus inProcessStatus{};
CheckStatus* status = &inProcessStatus;

// snprintf cuts the text to size - 1 characters and always ends it with a zero, so a long step or
// reason is shortened rather than overrunning the fixed arrays.
void copyText (char* destination, size_t size, const std::string& text)
{
    std::snprintf (destination, size, "%s", text.c_str());
}

void setStep (const std::string& text)
{
    setStressStep (text);
}

/** xorshift32: the same sequence on every platform, unlike std:: distributions. */
struct Random
{
    // Must start non-zero, because xorshift maps 0 to 0 forever; every seed in this file is a
    // non-zero constant.
    uint32_t state;

    // Each call updates state in place and returns it, so the sequence depends only on the seed
    // and the number of calls made.
    uint32_t next() noexcept
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }

    /** Uniform in [0, 1]. */
    float nextUnit() noexcept { return static_cast<float> (next() >> 8) / static_cast<float> ((1u << 24) - 1); }
};

using Problems = StressProblems;
using Context = StressContext;

// The signals fed to the plug-in. sine is the clean reference; the other kinds are the inputs
// listed in hostileInputs.
enum class SignalKind
{
    sine,
    silence,
    squareLow,
    squareNyquist,
    denormals,
    nanSpike,
    nan,
    plusInf,
    minusInf
};

/** An endless test signal; every channel gets the same samples. */
struct SignalSource
{
    SignalKind kind = SignalKind::sine;
    double sampleRate = defaultRate;
    // Sample index since the source was made. Each next() uses it and then advances it, so a fresh
    // SignalSource restarts the sine at phase 0.
    int64_t position = 0;
    // Used only by the denormals kind; the fixed seed makes the same denormal samples come in
    // every run.
    Random random{0x2545f491u};

    float sine (int64_t n) const
    {
        // fmod keeps the phase in [0, 1), so sin gets small arguments even after many samples; at
        // 48000 Hz, sample 48 has phase 997 × 48 / 48000 = 0.997.
        const double phase = std::fmod (sineHz * static_cast<double> (n) / sampleRate, 1.0);
        return sineAmplitude * static_cast<float> (std::sin (twoPi * phase));
    }

    float next()
    {
        const int64_t n = position++;

        switch (kind)
        {
            case SignalKind::sine:
                return sine (n);
            case SignalKind::silence:
                return 0.0f;
            case SignalKind::squareLow:
                // A 100 Hz square that is high for the first half of each period: at 48000 Hz it
                // is +1 for 240 samples, then -1 for 240.
                return std::fmod (100.0 * static_cast<double> (n) / sampleRate, 1.0) < 0.5 ? 1.0f : -1.0f;
            case SignalKind::squareNyquist:
                // Alternates at every sample, the highest frequency any rate can carry.
                return n % 2 == 0 ? 1.0f : -1.0f;
            case SignalKind::denormals:
            {
                // Sign and mantissa random, exponent zero, mantissa never zero: always subnormal.
                const uint32_t bits = (random.next() & 0x807fffffu) | 1u;
                float value;
                std::memcpy (&value, &bits, sizeof (value));
                return value;
            }
            case SignalKind::nanSpike:
                // Only the very first sample of the source is NaN; everything after it is the
                // ordinary sine.
                return n == 0 ? std::numeric_limits<float>::quiet_NaN() : sine (n);
            case SignalKind::nan:
                return std::numeric_limits<float>::quiet_NaN();
            case SignalKind::plusInf:
                return std::numeric_limits<float>::infinity();
            case SignalKind::minusInf:
                return -std::numeric_limits<float>::infinity();
        }

        return 0.0f;
    }
};

/** Input and output channels for blocks of up to capacity samples. */
struct AudioBuffers
{
    // One vector of capacity samples per channel, with at least one channel each way even when the
    // plug-in reports none, so processReplacing always gets arrays to read and write.
    std::vector<std::vector<float>> in, out;
    // Raw pointers into in and out, taken once in the constructor. They stay valid because the
    // inner vectors are filled and copied but never resized afterwards.
    std::vector<float*> inPointers, outPointers;

    AudioBuffers (const Vst2Plugin& plugin, int capacity)
        : in (static_cast<size_t> (std::max (plugin.numInputs(), 1)), std::vector<float> (static_cast<size_t> (capacity))),
          out (static_cast<size_t> (std::max (plugin.numOutputs(), 1)), std::vector<float> (static_cast<size_t> (capacity)))
    {
        for (auto& channel : in)
            inPointers.push_back (channel.data());

        for (auto& channel : out)
            outPointers.push_back (channel.data());
    }
};

/** Sends the next numSamples of source through the plug-in. Inputs are refilled (a plug-in may write
    into them) and outputs cleared (so that output it leaves unwritten reads as silence). */
void processBlock (Vst2Plugin& plugin, AudioBuffers& buffers, SignalSource& source, int numSamples)
{
    // numSamples must not exceed the capacity the buffers were built with; each caller sizes its
    // buffers to the largest block it sends.
    for (int i = 0; i < numSamples; ++i)
    {
        const float value = source.next();

        for (auto& channel : buffers.in)
            channel[static_cast<size_t> (i)] = value;
    }

    for (auto& channel : buffers.out)
        std::fill_n (channel.begin(), numSamples, 0.0f);

    plugin.processReplacing (buffers.inPointers.data(), buffers.outPointers.data(), numSamples);
}

struct BadSample
{
    // -1 means nothing was found; isFound tests only channel.
    int channel = -1;
    int sample = -1;
    float value = 0.0f;

    bool isFound() const { return channel >= 0; }
};

bool isDenormal (float x)
{
    return std::fpclassify (x) == FP_SUBNORMAL;
}

/** The first output sample that is not finite, or (unless allowed) denormal. */
BadSample findBadSample (const AudioBuffers& buffers, int numSamples, bool areDenormalsAllowed)
{
    // Scans one channel at a time, so "first" means the earliest bad sample of the lowest-numbered
    // channel that has one, not the earliest in time across channels.
    for (size_t channel = 0; channel < buffers.out.size(); ++channel)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const float x = buffers.out[channel][static_cast<size_t> (i)];

            if (!std::isfinite (x) || (!areDenormalsAllowed && isDenormal (x)))
                return {static_cast<int> (channel), i, x};
        }
    }

    return {};
}

std::string describe (float x)
{
    // Names non-finite values in words and tags subnormal ones, so a message can tell a denormal
    // such as 1e-40 from an ordinary small value.
    if (std::isnan (x))
        return "nan";

    if (std::isinf (x))
        return x > 0.0f ? "+inf" : "-inf";

    return format (isDenormal (x) ? "denormal %g" : "%g", static_cast<double> (x));
}

struct OversamplingSetting
{
    // -1 when the plug-in has no oversampling parameter; apply then leaves the plug-in alone.
    int index = -1;
    float value = 0.0f;
    // The plug-in's own display text for value, read while the parameter held that value.
    std::string label;
};

std::string describe (const OversamplingSetting& setting)
{
    if (setting.index < 0)
        return "no oversampling parameter";

    return format ("oversampling %s (%g)", setting.label.c_str(), static_cast<double> (setting.value));
}

void apply (Vst2Plugin& plugin, const OversamplingSetting& setting)
{
    if (setting.index >= 0)
        plugin.setParameter (setting.index, setting.value);
}

/** Every choice of the plug-in's "Oversampling" parameter (by name); a single do-nothing setting when
    it has none. Leaves the parameter as it found it. */
std::vector<OversamplingSetting> readOversamplingSettings (Vst2Plugin& plugin)
{
    // The name is matched without regard to case, and only the first matching parameter is used.
    for (int index = 0; index < plugin.numParams(); ++index)
    {
        if (strcasecmp (plugin.paramName (index).c_str(), oversamplingName) != 0)
            continue;

        const float original = plugin.getParameter (index);
        std::vector<OversamplingSetting> settings;

        for (int k = 0; k < numOversamplingChoices; ++k)
        {
            // k / 4 for k = 0 to 4 gives 0, 0.25, 0.5, 0.75 and 1.
            const float value = static_cast<float> (k) / static_cast<float> (numOversamplingChoices - 1);
            plugin.setParameter (index, value);
            // The display text is read right after each set, so each label belongs to its own
            // value.
            settings.push_back ({index, value, plugin.paramDisplay (index)});
        }

        plugin.setParameter (index, original);
        return settings;
    }

    // A list holding one do-nothing setting, so callers that loop over the settings still run
    // their body once.
    return {OversamplingSetting{}};
}

/** Loads, opens and starts the effect as a host does; nullptr (with a problem added) when it cannot. */
std::unique_ptr<Vst2Plugin> openPlugin (const Context& context, Problems& problems, double sampleRate = defaultRate,
                                        int blockSize = defaultBlockSize, const OversamplingSetting& setting = {})
{
    // loadStressInstance opens the effect and sets rate, block size and speaker arrangement. The
    // setting is applied before resume, so processing starts with it in place.
    auto plugin = loadStressInstance (context, problems, sampleRate, blockSize);

    if (plugin != nullptr)
    {
        apply (*plugin, setting);
        plugin->resume();
    }

    return plugin;
}

double secondsSince (Clock::time_point start)
{
    return std::chrono::duration<double> (Clock::now() - start).count();
}

/** Keeps the calling thread, and the threads it starts while this lives, on one core. */
struct OneCore
{
    // Pins the calling thread to the lowest-numbered CPU it was allowed on. Pid 0 in
    // sched_setaffinity means the calling thread only; threads it creates later inherit its mask.
    OneCore()
    {
        CPU_ZERO (&previous);
        hasPrevious = sched_getaffinity (0, sizeof (previous), &previous) == 0;

        // Stops at the first allowed CPU. If reading the mask failed, nothing is pinned and the
        // destructor restores nothing.
        for (int cpu = 0; hasPrevious && cpu < CPU_SETSIZE; ++cpu)
        {
            if (CPU_ISSET (cpu, &previous))
            {
                cpu_set_t one;
                CPU_ZERO (&one);
                CPU_SET (cpu, &one);
                sched_setaffinity (0, sizeof (one), &one);
                break;
            }
        }
    }

    ~OneCore()
    {
        if (hasPrevious)
            sched_setaffinity (0, sizeof (previous), &previous);
    }

    OneCore (const OneCore&) = delete;
    OneCore& operator= (const OneCore&) = delete;

    cpu_set_t previous;
    bool hasPrevious = false;
};

/** True while the thread is blocked (asleep in the kernel), read from /proc. */
bool isThreadBlocked (pid_t thread)
{
    char path[64];
    // /proc/self/task/<tid>/stat is one line per thread of this process; a thread that has gone
    // has no file and reads as not blocked.
    std::snprintf (path, sizeof (path), "/proc/self/task/%d/stat", static_cast<int> (thread));
    FILE* file = std::fopen (path, "r");

    if (file == nullptr)
        return false;

    char text[512]{};
    const size_t length = std::fread (text, 1, sizeof (text) - 1, file);
    std::fclose (file);
    text[length] = 0;
    // The state follows the name, which is in parentheses and may itself hold any character.
    const char* afterName = std::strrchr (text, ')');
    // The state letter is two characters after the last ')'. S (sleeping) and D (uninterruptible
    // wait) count as blocked; R and any other state do not.
    return afterName != nullptr && afterName[1] == ' ' && (afterName[2] == 'S' || afterName[2] == 'D');
}

/** A host whose answer to the first "IO changed" takes a while, as a host that re-plans its
    graph would: it ends only once the closing thread has been blocked for a while (waiting for
    the plug-in's message thread, which is still in this answer), so that the close is queued
    before the publisher's next tick runs, however loaded the machine. Runs on whatever thread
    the plug-in calls back on. */
struct SlowIoChangedAnswer
{
    // The first answer sleeps this long before it starts watching the closing thread; the check
    // waits half of it before it starts the close.
    static constexpr int answerMs = 40;
    std::atomic<int> numAnswered{0};
    // Kernel id of the closing thread, 0 until that thread has lowered its own class. Once it is
    // set, every IO-changed callback counts as coming after the close began.
    std::atomic<pid_t> closingThread{0};
    std::atomic<int> numAnsweredAfterClose{0};

    static void observe (void* context, int opcode)
    {
        // Host callbacks other than IO changed pass straight through.
        if (!Vst2Plugin::isIoChangedOpcode (opcode))
            return;

        auto& answer = *static_cast<SlowIoChangedAnswer*> (context);

        // Counted before the slow wait, so a notice that arrives after the closer has started is
        // caught even if it is the first one.
        if (answer.closingThread.load() != 0)
            ++answer.numAnsweredAfterClose;

        // fetch_add returns the count before the add, so only the very first IO-changed answer is
        // slow; every later one returns at once.
        if (answer.numAnswered.fetch_add (1) == 0)
            answer.waitForTheClose();
    }

    void waitForTheClose() const
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (answerMs));
        const auto deadline = Clock::now() + std::chrono::milliseconds (waitDeadlineMs);
        int blockedReads = 0;

        // Blocked at two reads 20 ms apart: a close that waits for this thread, not a passing lock.
        while (blockedReads < 2 && Clock::now() < deadline)
        {
            const pid_t thread = closingThread.load();
            // Any read that finds the thread not blocked resets the count, so two blocked reads
            // must come in a row. The wait deadline bounds the loop, so a close that never blocks
            // delays this answer by at most waitDeadlineMs.
            blockedReads = thread != 0 && isThreadBlocked (thread) ? blockedReads + 1 : 0;
            // Polls every 1 ms until the first blocked read, then waits 20 ms before the
            // confirming one.
            std::this_thread::sleep_for (std::chrono::milliseconds (blockedReads > 0 ? 20 : 1));
        }
    }
};

/** A host may close the effect while the plug-in's message thread is still telling it about a
    latency change. The host's answer to the first "IO changed" is slow here, so that the next
    tick of the plug-in's latency publisher and the close both queue behind it: the tick runs
    first, and its notice to the host is left behind the close. That notice must never reach the
    host. On one core, as on a small machine, and closed from a thread of the lowest class, the
    plug-in's message thread takes the core the moment the close lets it go on. */
void closeWhileALatencyChangeIsTold (const Context& context, Problems& problems)
{
    // 10 or 40 fresh instances, each opened, made to change its latency, and closed while the slow
    // answer is running.
    const int numLatencyCycles = context.isQuick ? 10 : 40;
    // Lives across the whole loop, so each closer thread created below starts pinned to the same
    // single core as this thread.
    const OneCore oneCore;

    for (int cycle = 0; cycle < numLatencyCycles; ++cycle)
    {
        setStep (format ("close while the host answers a latency change slowly, cycle %d of %d", cycle + 1, numLatencyCycles));
        SlowIoChangedAnswer answer; // outlives the effect, which may call back until it is closed
        auto plugin = openPlugin (context, problems);

        if (plugin == nullptr)
            return;

        // At least three oversampling choices are needed: the first change uses settings[1], the
        // later ones settings[2] and up.
        const auto settings = readOversamplingSettings (*plugin);

        // With fewer choices, including a plug-in with no oversampling parameter, the check ends
        // without a problem.
        if (settings.size() < 3)
            break;

        plugin->setOpcodeObserver (&SlowIoChangedAnswer::observe, &answer);
        AudioBuffers buffers (*plugin, defaultBlockSize);
        SignalSource source;
        // Audio runs first: a change before the first block is told on the calling thread, and
        // this check is about the notices of the plug-in's message thread.
        processBlock (*plugin, buffers, source, defaultBlockSize);
        // A different oversampling choice is the change expected to bring the first IO-changed
        // notice, which the observer answers slowly.
        apply (*plugin, settings[1]);
        processBlock (*plugin, buffers, source, defaultBlockSize);
        const auto deadline = Clock::now() + std::chrono::milliseconds (waitDeadlineMs);

        // Waits for that first notice to reach the observer, polling every millisecond up to the
        // wait deadline.
        while (answer.numAnswered.load() == 0 && Clock::now() < deadline)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));

        if (answer.numAnswered.load() == 0)
        {
            problems.add ("a latency change was not told to the host within the wait deadline");
            return;
        }

        // Walks settings[2] and up: with five choices, cycles 0, 1, 2 and 3 use settings 2, 3, 4
        // and 2 again.
        apply (*plugin, settings[2 + static_cast<size_t> (cycle) % (settings.size() - 2)]);
        processBlock (*plugin, buffers, source, defaultBlockSize);
        // Half of answerMs, so the close starts while the first answer is still asleep.
        std::this_thread::sleep_for (std::chrono::milliseconds (SlowIoChangedAnswer::answerMs / 2));
        std::thread closer ([&plugin, &answer]
                            {
                                // A closing thread that yields the core to any other: the message
                                // thread runs the moment the close lets it.
                                const sched_param idle{};
                                pthread_setschedparam (pthread_self(), SCHED_IDLE, &idle);
                                // SYS_gettid gives the kernel id that /proc/self/task uses. It is
                                // published only after the switch to SCHED_IDLE, so the observer
                                // watches a thread that already has the lowest class.
                                answer.closingThread = static_cast<pid_t> (syscall (SYS_gettid));
                                // Destroying the Vst2Plugin runs the close on this thread; join
                                // then waits until it has returned.
                                plugin.reset(); });
        closer.join();

        // A single IO-changed notice counted after closingThread was set fails the check, and the
        // loop stops at the first such cycle.
        if (answer.numAnsweredAfterClose.load() > 0)
        {
            problems.add (format ("cycle %d: the effect told the host of a latency change after the host had begun to close it", cycle + 1));
            break;
        }
    }
}

//==============================================================================
void checkOpenClose (const Context& context, Problems& problems)
{
    // Each cycle loads, opens, processes four blocks and closes a fresh instance.
    const int numCycles = context.isQuick ? 10 : 50;
    constexpr int blocksPerCycle = 4;

    for (int cycle = 0; cycle < numCycles; ++cycle)
    {
        setStep (format ("open, process and close, cycle %d of %d", cycle + 1, numCycles));
        auto plugin = openPlugin (context, problems);

        if (plugin == nullptr)
            return;

        AudioBuffers buffers (*plugin, defaultBlockSize);
        SignalSource source;

        for (int block = 0; block < blocksPerCycle; ++block)
        {
            processBlock (*plugin, buffers, source, defaultBlockSize);
            const auto bad = findBadSample (buffers, defaultBlockSize, false);

            if (bad.isFound())
            {
                problems.add (format ("cycle %d, block %d of a clean sine: output ch %d sample %d = %s", cycle + 1, block + 1,
                                      bad.channel, bad.sample, describe (bad.value).c_str()));
                // At most one problem per cycle; the instance is still closed below.
                break;
            }
        }

        // effClose and dlclose: the next cycle loads the library afresh.
        plugin.reset();
    }

    closeWhileALatencyChangeIsTold (context, problems);

    constexpr int numInstances = 4;
    constexpr int blocksEach = 16;
    // 16 blocks of 512 samples, 8192 recorded per channel of each instance.
    constexpr int numSamples = blocksEach * defaultBlockSize;
    setStep (format ("%d instances open at once, processing on %d threads", numInstances, numInstances));
    std::vector<std::unique_ptr<Vst2Plugin>> instances;

    for (int i = 0; i < numInstances; ++i)
    {
        // If any instance fails to open, the check returns, and the instances already opened are
        // closed along with the vector.
        instances.push_back (openPlugin (context, problems));

        if (instances.back() == nullptr)
            return;
    }

    // Each instance on its own thread, as hosts run them; every one gets the same sine.
    std::vector<std::vector<std::vector<float>>> outputs (numInstances);
    // Each thread writes only its own slot of these vectors, and they are read only after join, so
    // no locking is needed.
    std::vector<BadSample> badSamples (numInstances);
    std::vector<int> badBlocks (numInstances, -1);
    std::vector<std::thread> threads;

    for (int i = 0; i < numInstances; ++i)
    {
        threads.emplace_back ([&, i]
                              {
                                  auto& plugin = *instances[static_cast<size_t> (i)];
                                  auto& recorded = outputs[static_cast<size_t> (i)];
                                  AudioBuffers buffers (plugin, defaultBlockSize);
                                  SignalSource source;
                                  recorded.assign (buffers.out.size(), std::vector<float> (numSamples));

                                  for (int block = 0; block < blocksEach; ++block)
                                  {
                                      processBlock (plugin, buffers, source, defaultBlockSize);
                                      const auto bad = findBadSample (buffers, defaultBlockSize, false);

                                      // Keeps only the first bad block of each instance; the
                                      // output is still recorded after it.
                                      if (bad.isFound() && badBlocks[static_cast<size_t> (i)] < 0)
                                      {
                                          badBlocks[static_cast<size_t> (i)] = block;
                                          badSamples[static_cast<size_t> (i)] = bad;
                                      }

                                      for (size_t channel = 0; channel < buffers.out.size(); ++channel)
                                          std::copy_n (buffers.out[channel].begin(), defaultBlockSize,
                                                       recorded[channel].begin() + block * defaultBlockSize);
                                  } });
    }

    for (auto& thread : threads)
        thread.join();

    for (int i = 0; i < numInstances; ++i)
    {
        const auto& bad = badSamples[static_cast<size_t> (i)];

        if (bad.isFound())
            problems.add (format ("instance %d of %d at once, block %d of a clean sine: output ch %d sample %d = %s", i + 1, numInstances,
                                  badBlocks[static_cast<size_t> (i)] + 1, bad.channel, bad.sample, describe (bad.value).c_str()));

        // Instance 1 is the reference; the other instances are compared with it sample by sample.
        if (i == 0)
            continue;

        float worst = 0.0f;
        size_t worstChannel = 0, worstSample = 0;

        for (size_t channel = 0; channel < outputs[0].size(); ++channel)
        {
            for (size_t n = 0; n < static_cast<size_t> (numSamples); ++n)
            {
                const float difference = std::abs (outputs[static_cast<size_t> (i)][channel][n] - outputs[0][channel][n]);

                // Written so that a NaN on either side counts as a difference.
                if (!(difference <= worst))
                {
                    worst = difference;
                    worstChannel = channel;
                    worstSample = n;
                }
            }
        }

        // The same NaN-proof form: a NaN worst fails the tolerance test.
        if (!(worst <= blockSizeTolerance))
            problems.add (format ("instance %d of %d at once gives other output than instance 1 for the same sine: "
                                  "%s apart at ch %zu sample %zu",
                                  i + 1, numInstances, describe (worst).c_str(), worstChannel, worstSample));
    }

    // Closing some instances must leave the others working.
    setStep ("closing two of the instances while the others stay open");
    // Instances 1 and 2 close; instances 3 and 4 must still give a clean sine with fresh buffers
    // and a fresh source.
    instances[0].reset();
    instances[1].reset();

    for (int i = 2; i < numInstances; ++i)
    {
        auto& plugin = *instances[static_cast<size_t> (i)];
        AudioBuffers buffers (plugin, defaultBlockSize);
        SignalSource source;
        processBlock (plugin, buffers, source, defaultBlockSize);
        const auto bad = findBadSample (buffers, defaultBlockSize, false);

        if (bad.isFound())
            problems.add (format ("instance %d, after instances 1 and 2 closed, a clean sine gives ch %d sample %d = %s", i + 1,
                                  bad.channel, bad.sample, describe (bad.value).c_str()));
    }

    setStep ("closing the remaining instances");
    // The remaining two instances close as the vector empties.
    instances.clear();
}

//==============================================================================
struct RateCase
{
    double sampleRate;
    // The block size announced with setBlockSize at that rate; the reference instance always
    // processes in blocks of this size.
    int preparedBlockSize;
};

// Rates from 22050 to 192000 Hz, with prepared sizes that include a very small one (64) and one
// that is not a power of two (480).
constexpr RateCase rateCases[] = {
    {22050.0, 64},
    {44100.0, 512},
    {48000.0, 256},
    {88200.0, 1024},
    {96000.0, 480},
    {192000.0, 2048},
};

// Sizes a host may send, in an order that keeps changing; many exceed the prepared size.
constexpr int blockSequence[] = {1, 2, 3, 5, 16, 17, 64, 100, 127, 128, 129, 255, 256, 257, 441, 480, 511, 512, 513,
                                 1000, 1024, 1025, 2048, 3001, 4096, 4097, 8191, maxBlockSize, 1, 7, 333, 2049, 63};

// Two instances get the same sine at each rate and oversampling setting: varied in the changing
// blockSequence sizes, reference in blocks of the prepared size. Neither may output a non-finite
// or denormal sample, their recordings must agree within blockSizeTolerance, and the varied
// output's last 4096 samples must not be silent.
void checkRatesAndBlocks (const Context& context, Problems& problems)
{
    setStep ("opening two instances");
    auto varied = openPlugin (context, problems);
    auto reference = openPlugin (context, problems);

    if (varied == nullptr || reference == nullptr)
        return;

    // The settings are read from varied and applied to both instances by the same parameter index.
    const auto settings = readOversamplingSettings (*varied);
    int totalSamples = 0;

    // The sum of blockSequence, 38944 samples, the length both recordings cover.
    for (int size : blockSequence)
        totalSamples += size;

    int maxPreparedBlockSize = 0;

    for (const auto& rateCase : rateCases)
        maxPreparedBlockSize = std::max (maxPreparedBlockSize, rateCase.preparedBlockSize);

    // varied gets blocks of up to maxBlockSize, reference only blocks up to the largest prepared
    // size, 2048.
    AudioBuffers variedBuffers (*varied, maxBlockSize);
    AudioBuffers referenceBuffers (*reference, maxPreparedBlockSize);
    std::vector<std::vector<float>> variedOut (variedBuffers.out.size(), std::vector<float> (static_cast<size_t> (totalSamples)));
    std::vector<std::vector<float>> referenceOut (referenceBuffers.out.size(), std::vector<float> (static_cast<size_t> (totalSamples)));

    const auto record = [] (const AudioBuffers& buffers, std::vector<std::vector<float>>& out, int offset, int numSamples)
    {
        for (size_t channel = 0; channel < out.size(); ++channel)
            std::copy_n (buffers.out[channel].begin(), numSamples, out[channel].begin() + offset);
    };

    for (const auto& rateCase : rateCases)
    {
        const int prepared = rateCase.preparedBlockSize;

        for (const auto& setting : settings)
        {
            const std::string where = format ("%g Hz, prepared for %d, %s", rateCase.sampleRate, prepared, describe (setting).c_str());
            setStep ("rates and blocks at " + where);

            // Re-prepared as hosts do when the rate changes: suspend, set, resume.
            for (auto* plugin : {varied.get(), reference.get()})
            {
                plugin->suspend();
                plugin->setSampleRate (rateCase.sampleRate);
                plugin->setBlockSize (prepared);
                apply (*plugin, setting);
                plugin->resume();
            }

            // Fresh sources restart the sine at sample 0 for both instances in every case, so
            // their inputs match sample for sample.
            SignalSource variedSource, referenceSource;
            variedSource.sampleRate = referenceSource.sampleRate = rateCase.sampleRate;
            bool hasBadSample = false;
            int offset = 0;

            for (int size : blockSequence)
            {
                processBlock (*varied, variedBuffers, variedSource, size);
                const auto bad = findBadSample (variedBuffers, size, false);

                // Only the first bad sample of a case is reported; a case with one skips the
                // comparison and the loudness test below.
                if (bad.isFound() && !hasBadSample)
                {
                    hasBadSample = true;
                    problems.add (format ("%s: a clean sine in a block of %d samples (starting at sample %d) gives ch %d sample %d = %s",
                                          where.c_str(), size, offset, bad.channel, bad.sample, describe (bad.value).c_str()));
                }

                record (variedBuffers, variedOut, offset, size);
                offset += size;
            }

            // The reference covers the same 38944 samples in prepared-size blocks, with a shorter
            // last block: at 64 that is 608 full blocks and one block of 32.
            for (offset = 0; offset < totalSamples; offset += prepared)
            {
                const int size = std::min (prepared, totalSamples - offset);
                processBlock (*reference, referenceBuffers, referenceSource, size);
                const auto bad = findBadSample (referenceBuffers, size, false);

                if (bad.isFound() && !hasBadSample)
                {
                    hasBadSample = true;
                    problems.add (format ("%s: a clean sine in blocks of the prepared size gives ch %d sample %d = %s (at sample %d)",
                                          where.c_str(), bad.channel, bad.sample + offset, describe (bad.value).c_str(), offset));
                }

                record (referenceBuffers, referenceOut, offset, size);
            }

            if (hasBadSample)
                continue;

            // The block sizes a host picks must not change what comes out.
            float worst = 0.0f;
            size_t worstChannel = 0;
            int worstSample = 0;

            for (size_t channel = 0; channel < variedOut.size(); ++channel)
            {
                for (int n = 0; n < totalSamples; ++n)
                {
                    const float difference = std::abs (variedOut[channel][static_cast<size_t> (n)] - referenceOut[channel][static_cast<size_t> (n)]);

                    // No NaN guard is needed here: a case with any non-finite sample on either
                    // side has already stopped at hasBadSample.
                    if (difference > worst)
                    {
                        worst = difference;
                        worstChannel = channel;
                        worstSample = n;
                    }
                }
            }

            if (worst > blockSizeTolerance)
            {
                // Finds the block of blockSequence that holds the worst sample, for the message: a
                // worst sample at 10 lies in the block of 5 that starts at 6.
                int blockStart = 0, blockLength = 0;

                for (int size : blockSequence)
                {
                    if (worstSample < blockStart + size)
                    {
                        blockLength = size;
                        break;
                    }

                    blockStart += size;
                }

                problems.add (format ("%s: the sine in changing block sizes differs from the same sine in blocks of %d by %g "
                                      "(ch %zu sample %d: %g instead of %g, inside the block of %d starting at %d)",
                                      where.c_str(), prepared, static_cast<double> (worst), worstChannel, worstSample,
                                      static_cast<double> (variedOut[worstChannel][static_cast<size_t> (worstSample)]),
                                      static_cast<double> (referenceOut[worstChannel][static_cast<size_t> (worstSample)]),
                                      blockLength, blockStart));
            }

            // The last 4096 samples: long after any latency has passed.
            const int tailStart = totalSamples - 4096;

            for (size_t channel = 0; channel < variedOut.size(); ++channel)
            {
                double sumSquares = 0.0;

                for (int n = tailStart; n < totalSamples; ++n)
                    sumSquares += static_cast<double> (variedOut[channel][static_cast<size_t> (n)]) * variedOut[channel][static_cast<size_t> (n)];

                // RMS over the 4096 tail samples of each channel; below silentRms the sine counts
                // as lost.
                const double rms = std::sqrt (sumSquares / (totalSamples - tailStart));

                if (rms < silentRms)
                    problems.add (format ("%s: a -9 dBFS sine comes out silent (RMS %g on ch %zu over the last 4096 samples)",
                                          where.c_str(), rms, channel));
            }
        }
    }

    // Both instances close as varied and reference go out of scope.
    setStep ("closing the two instances");
}

//==============================================================================
struct HostileInput
{
    const char* name;
    SignalKind kind;
    // True for inputs that are clean themselves, where denormal output is a problem too. For the
    // others, denormal output is allowed and only non-finite output counts.
    bool isClean;
};

// Silence follows a sine, so that decaying filter tails are tried too.
constexpr HostileInput hostileInputs[] = {
    {"a full-scale square at 100 Hz", SignalKind::squareLow, true},
    {"a full-scale square at Nyquist", SignalKind::squareNyquist, true},
    {"silence", SignalKind::silence, true},
    {"denormals", SignalKind::denormals, false},
    {"one NaN sample in a sine", SignalKind::nanSpike, false},
    {"NaN", SignalKind::nan, false},
    {"+Inf", SignalKind::plusInf, false},
    {"-Inf", SignalKind::minusInf, false},
};

// Rounds up, so a duration never gets fewer samples than its length: 0.1 s at 48000 Hz in
// 512-sample blocks is 4800 / 512 = 9.375, so 10 blocks.
int blocksFor (double seconds, double sampleRate, int blockSize)
{
    return static_cast<int> (std::ceil (seconds * sampleRate / blockSize));
}

// For each oversampling setting, one instance warms up on a sine and then gets each hostile input
// in turn. Each input is followed by a second of sine to recover in and a 0.1 s window that must
// be finite, free of denormals and audible.
void checkHostileAudio (const Context& context, Problems& problems)
{
    const double hostileSeconds = context.isQuick ? 0.25 : 1.0;
    constexpr double warmUpSeconds = 0.1;
    constexpr double recoverySeconds = 1.0;
    constexpr double windowSeconds = 0.1;
    constexpr int blockSize = defaultBlockSize;
    const double rate = defaultRate;
    const double msPerSample = 1000.0 / rate;

    setStep ("reading the oversampling choices");
    std::vector<OversamplingSetting> settings;

    {
        // A short-lived probe instance reads the oversampling choices and closes before the
        // instances that are measured open.
        auto probe = openPlugin (context, problems);

        if (probe == nullptr)
            return;

        settings = readOversamplingSettings (*probe);
    }

    for (const auto& setting : settings)
    {
        setStep ("hostile audio: opening at " + describe (setting));
        auto plugin = openPlugin (context, problems, rate, blockSize, setting);

        if (plugin == nullptr)
            return;

        AudioBuffers buffers (*plugin, blockSize);
        // Reports only the first bad sample of a run, with its sample number counted from the
        // start of that run.
        const auto runClean = [&] (int numBlocks, const char* what)
        {
            SignalSource sine;

            for (int block = 0; block < numBlocks; ++block)
            {
                processBlock (*plugin, buffers, sine, blockSize);
                const auto bad = findBadSample (buffers, blockSize, false);

                if (bad.isFound())
                {
                    problems.add (format ("%s, %s: a clean sine gives ch %d sample %d = %s", describe (setting).c_str(), what,
                                          bad.channel, block * blockSize + bad.sample, describe (bad.value).c_str()));
                    return;
                }
            }
        };

        runClean (blocksFor (warmUpSeconds, rate, blockSize), "before any hostile input");

        for (const auto& input : hostileInputs)
        {
            const std::string where = format ("%s at %s", input.name, describe (setting).c_str());
            setStep ("hostile audio: " + where);
            SignalSource hostile;
            hostile.kind = input.kind;
            // 0.25 s or 1 s of hostile input: 24 or 94 blocks of 512 at 48000 Hz.
            const int hostileBlocks = blocksFor (hostileSeconds, rate, blockSize);

            for (int block = 0; block < hostileBlocks; ++block)
            {
                processBlock (*plugin, buffers, hostile, blockSize);
                const auto bad = findBadSample (buffers, blockSize, !input.isClean);

                if (bad.isFound())
                {
                    const int sample = block * blockSize + bad.sample;
                    problems.add (format ("%s: output ch %d sample %d (%.1f ms into it) = %s", where.c_str(), bad.channel, sample,
                                          sample * msPerSample, describe (bad.value).c_str()));
                    // One problem per input is enough; the recovery phase still runs after it.
                    break;
                }
            }

            // A second of clean sine to recover in, then a window that must be clean and audible.
            setStep ("hostile audio: recovering from " + where);
            SignalSource sine;
            // 94 grace blocks (1 s) and 10 window blocks (0.1 s) at 48000 Hz.
            const int graceBlocks = blocksFor (recoverySeconds, rate, blockSize);
            const int windowBlocks = blocksFor (windowSeconds, rate, blockSize);
            int lastBadBlock = -1;

            for (int block = 0; block < graceBlocks; ++block)
            {
                processBlock (*plugin, buffers, sine, blockSize);

                // Bad blocks during the grace period are not problems; they are only recorded, to
                // tell how long recovery took.
                if (findBadSample (buffers, blockSize, false).isFound())
                    lastBadBlock = block;
            }

            std::vector<double> sumSquares (buffers.out.size(), 0.0);
            BadSample windowBad;
            int windowBadBlock = -1;

            for (int block = 0; block < windowBlocks; ++block)
            {
                processBlock (*plugin, buffers, sine, blockSize);
                const auto bad = findBadSample (buffers, blockSize, false);

                if (bad.isFound() && !windowBad.isFound())
                {
                    windowBad = bad;
                    windowBadBlock = graceBlocks + block;
                }

                for (size_t channel = 0; channel < buffers.out.size(); ++channel)
                    for (int n = 0; n < blockSize; ++n)
                        sumSquares[channel] += static_cast<double> (buffers.out[channel][static_cast<size_t> (n)]) * buffers.out[channel][static_cast<size_t> (n)];
            }

            // Recovered means a clean window and, checked next, every channel louder than
            // silentRms over it.
            bool hasRecovered = !windowBad.isFound();

            if (windowBad.isFound())
            {
                const int sample = windowBadBlock * blockSize + windowBad.sample;
                problems.add (format ("%s: no recovery; a clean sine %.1f ms after the hostile input stopped still gives ch %d = %s",
                                      where.c_str(), sample * msPerSample, windowBad.channel, describe (windowBad.value).c_str()));
            }
            else
            {
                for (size_t channel = 0; channel < sumSquares.size(); ++channel)
                {
                    // The window holds 10 × 512 = 5120 samples per channel.
                    const double rms = std::sqrt (sumSquares[channel] / (windowBlocks * blockSize));

                    if (rms < silentRms)
                    {
                        problems.add (format ("%s: no recovery; a -9 dBFS sine 1 s after the hostile input stopped comes out silent "
                                              "(RMS %g on ch %zu)",
                                              where.c_str(), rms, channel));
                        hasRecovered = false;
                        break;
                    }
                }
            }

            // The note gives the end of the last bad grace block: a last bad block of 2 means
            // clean output again within 3 × 512 / 48000 s = 32 ms.
            if (hasRecovered && lastBadBlock >= 0)
                std::fprintf (stderr, "%s: note: %s: clean output again within %.0f ms\n", problems.check.c_str(), where.c_str(),
                              (lastBadBlock + 1) * blockSize * msPerSample);

            if (!hasRecovered)
            {
                // Stuck: a fresh instance, so that the next input is tried on its own.
                setStep ("hostile audio: replacing the stuck instance after " + where);
                // The stuck instance closes as the pointer is replaced, and the fresh one gets the
                // same warm-up as the first.
                plugin = openPlugin (context, problems, rate, blockSize, setting);

                if (plugin == nullptr)
                    return;

                runClean (blocksFor (warmUpSeconds, rate, blockSize), "fresh instance before the next hostile input");
            }
        }
    }
}

//==============================================================================
void checkThreads (const Context& context, Problems& problems)
{
    // One instance runs three threads for 1 or 3 s: audio processing a sine, random parameter
    // changes with the oversampling setting cycled, and repeated restores of the instance's own
    // chunk. Output may be denormal here but must be finite, and the audio and parameter threads
    // must both make progress.
    const double seconds = context.isQuick ? 1.0 : 3.0;
    // Bounds besides the time limit, far above what the time allows.
    constexpr int64_t maxBlocks = 10000000;
    constexpr int64_t maxRounds = 1000000;
    constexpr int64_t maxRestores = 100000;
    // Fewer than 10 audio blocks in the whole run counts as a stalled audio thread.
    constexpr int minBlocks = 10;

    setStep ("threads: opening");
    auto plugin = openPlugin (context, problems);

    if (plugin == nullptr)
        return;

    const auto settings = readOversamplingSettings (*plugin);
    // Taken once, before the threads start; the chunk thread restores this same state again and
    // again.
    const auto chunk = plugin->getChunk();

    if (chunk.empty() && (plugin->flags() & programChunksFlag) != 0)
        problems.add ("the plug-in declares chunks but effGetChunk gave no data, so there was no chunk to restore from the third thread");

    std::atomic<bool> shouldStop{false};
    std::atomic<int> currentSetting{-1};
    std::atomic<int64_t> numBlocks{0}, numRounds{0}, numRestores{0};
    // These four are written only by the audio thread and read only after join.
    BadSample firstBad;
    int64_t firstBadBlock = -1;
    int firstBadSetting = -1;
    double firstBadSeconds = 0.0;
    const auto start = Clock::now();

    setStep (format ("threads: audio, parameter and chunk threads running for %g s", seconds));

    std::thread audioThread ([&]
                             {
                                 AudioBuffers buffers (*plugin, defaultBlockSize);
                                 SignalSource sine;

                                 for (int64_t block = 0; block < maxBlocks && ! shouldStop.load(); ++block)
                                 {
                                     processBlock (*plugin, buffers, sine, defaultBlockSize);
                                     numBlocks = block + 1;
                                     const auto bad = findBadSample (buffers, defaultBlockSize, true);

                                     if (bad.isFound() && firstBadBlock < 0)
                                     {
                                         firstBad = bad;
                                         firstBadBlock = block;
                                         firstBadSetting = currentSetting.load();
                                         firstBadSeconds = secondsSince (start);
                                     }
                                 } });

    std::thread parameterThread ([&]
                                 {
                                     Random random { 0x68e31da4u };
                                     // Oversampling is set only through the settings list, never
                                     // by a random value; the index is -1 when there is no such
                                     // parameter, which matches no index.
                                     const int oversamplingIndex = settings.front().index;

                                     for (int64_t round = 0; round < maxRounds && ! shouldStop.load(); ++round)
                                     {
                                         for (int index = 0; index < plugin->numParams(); ++index)
                                         {
                                             if (index == oversamplingIndex)
                                                 continue;

                                             // The ends of the range often, since they are where trouble lives.
                                             const float pick = random.nextUnit();
                                             // About 10 % of values are 0 and 10 % are 1, the rest
                                             // uniform: a pick of 0.05 sets 0, a pick of 0.95 sets
                                             // 1, and a pick of 0.5 draws a new value.
                                             plugin->setParameter (index, pick < 0.1f ? 0.0f : pick > 0.9f ? 1.0f : random.nextUnit());
                                         }

                                         // Round-robin over the settings: with five of them, round
                                         // 7 applies settings[2].
                                         const int setting = static_cast<int> (round % static_cast<int64_t> (settings.size()));
                                         apply (*plugin, settings[static_cast<size_t> (setting)]);
                                         // Stored after apply, so a bad block reports the setting
                                         // applied most recently before it.
                                         currentSetting = setting;
                                         numRounds = round + 1;
                                         std::this_thread::sleep_for (std::chrono::milliseconds (1));
                                     } });

    std::thread chunkThread ([&]
                             {
                                 // With no chunk, this thread does nothing; the problem added
                                 // earlier tells why when the plug-in declares chunks.
                                 if (chunk.empty())
                                     return;

                                 for (int64_t restore = 0; restore < maxRestores && ! shouldStop.load(); ++restore)
                                 {
                                     plugin->setChunk (chunk.data(), chunk.size());
                                     numRestores = restore + 1;
                                     std::this_thread::sleep_for (std::chrono::milliseconds (5));
                                 } });

    // The main thread only times the run. Stopping is cooperative, so each thread first finishes
    // its current block, round or restore.
    std::this_thread::sleep_for (std::chrono::duration<double> (seconds));
    shouldStop = true;
    audioThread.join();
    parameterThread.join();
    chunkThread.join();

    std::fprintf (stderr, "%s: note: %lld blocks, %lld parameter rounds, %lld chunk restores in %.2f s\n", problems.check.c_str(),
                  static_cast<long long> (numBlocks.load()), static_cast<long long> (numRounds.load()),
                  static_cast<long long> (numRestores.load()), secondsSince (start));

    if (firstBad.isFound())
        problems.add (format ("while parameters and state changed from other threads, block %lld (%.2f s in, last set %s) "
                              "gave ch %d sample %d = %s",
                              static_cast<long long> (firstBadBlock + 1), firstBadSeconds,
                              firstBadSetting >= 0 ? describe (settings[static_cast<size_t> (firstBadSetting)]).c_str() : "no setting yet",
                              firstBad.channel, firstBad.sample, describe (firstBad.value).c_str()));

    if (numBlocks.load() < minBlocks)
        problems.add (format ("the audio thread got through only %lld blocks in %g s", static_cast<long long> (numBlocks.load()), seconds));

    // Every oversampling setting must have been applied at least once, which needs one round per
    // setting.
    if (numRounds.load() < static_cast<int64_t> (settings.size()))
        problems.add (format ("the parameter thread got through only %lld rounds in %g s, so not every oversampling setting was tried",
                              static_cast<long long> (numRounds.load()), seconds));

    setStep ("threads: closing");
}

//==============================================================================
struct ChunkCase
{
    std::string name;
    std::vector<char> bytes;
};

// Each byte is the top 8 bits of one 32-bit draw.
std::vector<char> randomBytes (Random& random, size_t size)
{
    std::vector<char> bytes (size);

    for (auto& byte : bytes)
        byte = static_cast<char> (random.next() >> 24);

    return bytes;
}

// Builds the damaged chunks in a fixed order from a fixed seed, so every run tries the same bytes:
// random blobs, an empty chunk, then, when a valid chunk exists, its header followed by random
// bytes, copies with bytes overwritten, and shortened copies; last of all 1 MB of random bytes.
std::vector<ChunkCase> makeChunkCases (const std::vector<char>& valid)
{
    Random random{0x1b873593u};
    std::vector<ChunkCase> cases;

    for (size_t size : {1, 16, 4096})
        cases.push_back ({format ("%zu random byte%s", size, size == 1 ? "" : "s"), randomBytes (random, size)});

    cases.push_back ({"an empty chunk (size 0, valid pointer)", {}});

    if (!valid.empty())
    {
        // Up to 16 bytes, but never more than half the chunk: a 20-byte chunk keeps 10.
        const size_t header = std::min<size_t> (16, valid.size() / 2);
        // At least 4096 bytes, so even a short valid chunk gets a long random tail.
        auto bytes = randomBytes (random, std::max<size_t> (valid.size(), 4096));
        std::copy_n (valid.begin(), header, bytes.begin());
        cases.push_back ({format ("the valid chunk's first %zu bytes, then random bytes (%zu in all)", header, bytes.size()), bytes});

        for (int copy = 1; copy <= 3; ++copy)
        {
            auto corrupted = valid;

            // The 8 positions may repeat, so fewer than 8 bytes may end up changed.
            for (int n = 0; n < 8; ++n)
                corrupted[random.next() % corrupted.size()] = static_cast<char> (random.next() >> 24);

            cases.push_back ({format ("the valid chunk with 8 random bytes overwritten (copy %d)", copy), corrupted});
        }

        // Fixed and relative lengths. Sorting and unique drop duplicates, and the test below drops
        // 0 and any length not shorter than the chunk: for 40 bytes that leaves 1, 2, 4, 8, 10,
        // 16, 20, 30, 32 and 39.
        std::vector<size_t> lengths{1, 2, 4, 8, 16, 32, valid.size() / 4, valid.size() / 2, valid.size() * 3 / 4, valid.size() - 1};
        std::sort (lengths.begin(), lengths.end());
        lengths.erase (std::unique (lengths.begin(), lengths.end()), lengths.end());

        for (size_t length : lengths)
            if (length > 0 && length < valid.size())
                cases.push_back ({format ("the valid chunk cut to %zu of its %zu bytes", length, valid.size()),
                                  std::vector<char> (valid.begin(), valid.begin() + static_cast<std::ptrdiff_t> (length))});
    }

    cases.push_back ({"1 MB of random bytes", randomBytes (random, 1 << 20)});
    return cases;
}

void checkHostileChunks (const Context& context, Problems& problems)
{
    constexpr int blocksAfter = 10;

    setStep ("hostile chunks: opening");
    auto plugin = openPlugin (context, problems);

    if (plugin == nullptr)
        return;

    const auto valid = plugin->getChunk();

    if (valid.empty() && (plugin->flags() & programChunksFlag) != 0)
        problems.add ("the plug-in declares chunks but effGetChunk gave no data, so no damaged copies of a valid chunk were tried");

    AudioBuffers buffers (*plugin, defaultBlockSize);
    // The empty case still passes a non-null pointer, with size 0.
    const char placeholder = 0;

    for (const auto& chunkCase : makeChunkCases (valid))
    {
        // Every case starts from the valid state, so that each one is tried on its own.
        if (!valid.empty())
        {
            setStep ("hostile chunks: restoring the valid chunk before " + chunkCase.name);
            plugin->setChunk (valid.data(), valid.size());
        }

        setStep ("hostile chunks: effSetChunk with " + chunkCase.name);
        plugin->setChunk (chunkCase.bytes.empty() ? &placeholder : chunkCase.bytes.data(), chunkCase.bytes.size());

        setStep ("hostile chunks: reading parameters after " + chunkCase.name);

        for (int index = 0; index < plugin->numParams(); ++index)
        {
            const float value = plugin->getParameter (index);

            // Written so that NaN fails too: every parameter must read within [0, 1]. Only the
            // first bad parameter per case is reported.
            if (!(value >= 0.0f && value <= 1.0f))
            {
                problems.add (format ("after %s, parameter %d (%s) reads %s", chunkCase.name.c_str(), index,
                                      plugin->paramName (index).c_str(), describe (value).c_str()));
                break;
            }
        }

        setStep ("hostile chunks: processing after " + chunkCase.name);
        SignalSource sine;

        for (int block = 0; block < blocksAfter; ++block)
        {
            processBlock (*plugin, buffers, sine, defaultBlockSize);
            // Denormals are allowed after a damaged chunk; only non-finite output is a problem.
            const auto bad = findBadSample (buffers, defaultBlockSize, true);

            if (bad.isFound())
            {
                problems.add (format ("after %s, a clean sine gives ch %d sample %d = %s", chunkCase.name.c_str(), bad.channel,
                                      block * defaultBlockSize + bad.sample, describe (bad.value).c_str()));
                break;
            }
        }
    }

    setStep ("hostile chunks: closing");
}

//==============================================================================
struct Check
{
    const char* name;
    void (*run) (const Context&, Problems&);
};

// The table's order is the run order, and its names are what onlyCheck is matched against.
constexpr Check checks[] = {
    {"open-close", checkOpenClose},
    {"rates-blocks", checkRatesAndBlocks},
    {"hostile-audio", checkHostileAudio},
    {"threads", checkThreads},
    {"hostile-chunks", checkHostileChunks},
    {"editor-open-close", checkEditorOpenClose},
    {"editor-two-instances", checkEditorTwoInstances},
    {"editor-host-close", checkEditorHostClose},
    {"editor-scales", checkEditorScales},
    {"editor-opengl", checkEditorOpenGl},
    {"editor-popups", checkEditorPopups},
};

/** Runs the check in this process and leaves its result in status. */
void runInThisProcess (const Check& check, const Context& context)
{
    // Writes reason and hasPassed before hasResult, so a crash in between leaves hasResult at 0
    // and the runner reports a crash rather than a verdict.
    Problems problems;
    problems.check = check.name;
    check.run (context, problems);
    copyText (status->reason, sizeof (status->reason), problems.reason());
    status->hasPassed = problems.count == 0 ? 1 : 0;
    status->hasResult = 1;
}

// A signal is named with strsignal; otherwise the exit status is given.
std::string describeExit (int waitStatus)
{
    if (WIFSIGNALED (waitStatus))
        return format ("crashed (%s)", strsignal (WTERMSIG (waitStatus)));

    return format ("exited with status %d", WEXITSTATUS (waitStatus));
}

/** Runs the check in a child process, within checkTimeLimitSeconds. Returns whether it passed. */
bool runIsolated (const Check& check, const Context& context, std::string& reason)
{
    // Cleared before each check, so a result left by the previous check cannot pass for this
    // one's.
    std::memset (status, 0, sizeof (*status));
    // Flushed before fork, so text still buffered is not written twice, once by each process.
    std::fflush (stdout);
    std::fflush (stderr);
    // QUAVEL_STRESS_IN_PROCESS=1 keeps the check in this process, for a debugger.
    const char* inProcess = std::getenv ("QUAVEL_STRESS_IN_PROCESS");
    // -1 sends the run to the in-process branch below, the same branch a failed fork takes.
    const pid_t child = inProcess != nullptr && std::strcmp (inProcess, "1") == 0 ? -1 : fork();

    if (child < 0)
    {
        runInThisProcess (check, context);
    }
    else if (child == 0)
    {
        // Never outlives the runner, even when the runner itself is killed.
        prctl (PR_SET_PDEATHSIG, SIGKILL);
        runInThisProcess (check, context);
        std::fflush (stdout);
        std::fflush (stderr);
        // exit rather than _exit: the plug-in's static destructors and any sanitizer's exit checks run as in a host.
        std::exit (0);
    }
    else
    {
        const auto deadline = Clock::now() + std::chrono::seconds (checkTimeLimitSeconds);
        int waitStatus = 0;
        pid_t done = 0;

        // Polls every 10 ms rather than blocking, so the time limit can be enforced.
        while ((done = waitpid (child, &waitStatus, WNOHANG)) == 0 && Clock::now() < deadline)
            std::this_thread::sleep_for (std::chrono::milliseconds (10));

        if (done == 0)
        {
            kill (child, SIGKILL);
            waitpid (child, &waitStatus, 0);
            // status->step is the last step the child set, read from shared memory after the child
            // was killed.
            reason = format ("did not finish within %d s; it was at: %s", checkTimeLimitSeconds, status->step);
            return false;
        }

        if (done < 0)
        {
            reason = format ("lost track of the check's process: %s", std::strerror (errno));
            return false;
        }

        // A child that set its result but then crashed or exited non-zero still fails; the reason
        // then names both the verdict and the exit.
        const bool hasExitedCleanly = WIFEXITED (waitStatus) && WEXITSTATUS (waitStatus) == 0;

        if (status->hasResult == 0 || !hasExitedCleanly)
        {
            // A sanitizer's report (on stderr) shows up here as a non-zero exit status.
            if (status->hasResult == 0)
                reason = describeExit (waitStatus) + " at: " + status->step + " (see stderr)";
            else
                reason = (status->hasPassed != 0 ? std::string ("the check passed, but the process then ")
                                                 : std::string (status->reason) + "; and the process then ") +
                         describeExit (waitStatus) + " (see stderr)";
            return false;
        }
    }

    // Reached by an in-process run and by a child that exited with 0 after setting its result.
    reason = status->reason;
    return status->hasPassed != 0;
}
} // namespace

// Writes into whichever CheckStatus status points at, so a step set in a child stays readable by
// the runner after a crash or a kill.
void setStressStep (const std::string& text)
{
    copyText (status->step, sizeof (status->step), text);
}

void StressProblems::add (const std::string& text)
{
    // Keeps the first problem for the summary line and counts the rest.
    if (count == 0)
        first = text;

    if (count < maxLoggedProblems)
        std::fprintf (stderr, "%s: %s\n", check.c_str(), text.c_str());

    ++count;
}

std::string StressProblems::reason() const
{
    // Three problems read as "first text (and 2 more, see stderr)".
    return count > 1 ? first + format (" (and %d more, see stderr)", count - 1) : first;
}

std::unique_ptr<Vst2Plugin> loadStressInstance (const StressContext& context, StressProblems& problems, double sampleRate, int blockSize)
{
    std::string error;
    auto plugin = Vst2Plugin::load (context.path, error);

    // A failed load is itself a problem of the check, so callers that get nullptr simply return.
    if (plugin == nullptr)
    {
        problems.add ("cannot load the plug-in: " + error);
        return nullptr;
    }

    // Open comes first, then rate and block size, then a speaker arrangement built from the
    // plug-in's own channel counts; resume is left to the caller.
    plugin->open();
    plugin->setSampleRate (sampleRate);
    plugin->setBlockSize (blockSize);
    plugin->setSpeakerArrangement (plugin->numInputs(), plugin->numOutputs());
    return plugin;
}

bool isSanitizedBuild()
{
#if defined(QUAVEL_STRESS_SANITIZED)
    return true;
#else
    return false;
#endif
}

std::vector<std::string> stressCheckNames()
{
    std::vector<std::string> names;

    for (const auto& check : checks)
        names.emplace_back (check.name);

    return names;
}

int runStress (const std::string& soPath, const StressOptions& options)
{
    // Shared with each check's process, so that the result and the last step survive a crash.
    void* shared = mmap (nullptr, sizeof (CheckStatus), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);

    // If mmap fails, status stays on the in-process struct.
    if (shared != MAP_FAILED)
        status = static_cast<CheckStatus*> (shared);

    const Context context{soPath, options.isQuick, options.shotFolder};
    int numPassed = 0, numFailed = 0;

    for (const auto& check : checks)
    {
        // An empty onlyCheck runs every check; otherwise only the check with exactly that name
        // runs.
        if (!options.onlyCheck.empty() && options.onlyCheck != check.name)
            continue;

        const auto start = Clock::now();
        std::string reason;
        const bool hasPassed = runIsolated (check, context, reason);
        std::fprintf (stderr, "%s: took %.2f s\n", check.name, secondsSince (start));

        if (hasPassed)
            std::printf ("PASS %s\n", check.name);
        else
            std::printf ("FAIL %s: %s\n", check.name, reason.c_str());

        std::fflush (stdout);
        ++(hasPassed ? numPassed : numFailed);
    }

    std::printf ("%d passed, %d failed\n", numPassed, numFailed);
    // Exit 0 needs at least one check run and none failed, so an onlyCheck that matches no name
    // also fails.
    return numFailed == 0 && numPassed > 0 ? 0 : 1;
}
