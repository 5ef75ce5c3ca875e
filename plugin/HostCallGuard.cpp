#include <pluginterfaces/vst2.x/aeffectx.h>

#include "LatencyNotices.h"

#include <dlfcn.h>
#include <linux/futex.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <mutex>
#include <thread>
#include <utility>

// A thin guard between the host and JUCE 7.0.5's VST2 client, which trusts every host call:
//
// - effCanDo, effGetChunk, effGetInputProperties, effGetOutputProperties, effEditGetRect and
//   effGetSpeakerArrangement with a NULL pointer: the client reads or writes through it.
//   effGetEffectName, effGetVendorString, effGetProductString and effGetProgramNameIndexed write
//   nothing but answer 1, as if they had. Each is answered 0, nothing forwarded. (The other name opcodes write
//   nothing through NULL and answer 0 already.)
// - effString2Parameter with a NULL text asks whether the parameter exists: 1 for an index below
//   numParams, 0 otherwise, nothing forwarded (the client would set the parameter to 0).
// - effSetBlockSize: the client allocates its buffers from the size unchecked (-1 throws out of
//   the host, 2^20 makes a resume take a minute and gigabytes). Clamped to 1 .. maxBlockSize.
// - effSetSampleRate with a rate that is not finite: the client's tail size then converts NaN to
//   an integer. Refused.
// - effVendorSpecific 'PreS'/'AeCs', the host's content scale: the client multiplies the editor's
//   size by it and writes the product into the 16-bit fields of effEditGetRect's rectangle. A
//   scale that is not finite or lies outside 0.5 .. 4 is refused (see minContentScale).
// - Suspend and processing: the client frees its channel table at a suspend and resumes by itself
//   only on the very first block, so a block after a suspend reads freed memory. While suspended,
//   a block clears the outputs and reaches nothing of the client; a host that processes without
//   ever resuming still gets the client's own first-block resume. effMainsChanged,
//   effSetBlockSize, effSetSampleRate, effSetSpeakerArrangement and effClose wait for a block in
//   flight on another thread to end, and a block that starts meanwhile is silence. The audio
//   thread never waits: it claims the effect with one compare-and-swap and gives silence when it
//   cannot. Such a call made from inside a block, on the block's own thread, is answered 0 and not
//   forwarded. A call that asks for what is in force (the rate, block size or layout, a resume
//   while resumed, a suspend while suspended) is answered at once, as the client would, without
//   the gate. The wait spins briefly, then sleeps until the block ends; blocks leave the effect to
//   a waiting call (give silence) once two of them have taken it since the call began to wait. A
//   block that has not ended after gateWaitLimit (a host holding it in a callback while it waits
//   on the calling thread) gets the call answered 0 and not forwarded: a rate, block size or
//   layout given up that way is made the next time the gate is taken (at the next suspend or
//   resume, say), and an effClose given up leaves the effect allocated rather than freeing it
//   under the block, and the library loaded for the rest of the process, since the effect's
//   threads run on its code. A call that waited while another thread closed the effect is
//   answered 0 too.
// - Latency before the first block: an offline host reads initialDelay after loading its
//   settings, before its first block. When a chunk or a parameter set between a resume and the
//   first block changes the latency (the processor tells JUCE at once then), the host is told
//   (audioMasterIOChanged) on the calling thread before the call returns, with no gate held.
// - effSetSampleRate while resumed: the client only stores the rate until its next resume, so an
//   offline host that sets the final rate after switching the effect on would be processed at the
//   old one. A rate other than the prepared one re-prepares the effect (suspend, rate, resume)
//   under the gate, and the next block runs at the new rate.
// - Mono layouts: the client keeps numInputs and numOutputs at 2 after effSetSpeakerArrangement
//   accepts 1 in and 1 or 2 out, and reads only the accepted channels; so does the guard, which
//   takes the counts from the accepted arrangements.
// - processReplacing and processDoubleReplacing: no samples (or a negative count), or NULL channel
//   arrays, do nothing. A block longer than the block size set since the last resume is processed
//   in pieces no longer than it, since the client copies aliased or NULL outputs into buffers of
//   twice the block size it had when it first needed them. A NULL input channel reads as silence;
//   a NULL output channel is not written (the client already skips it).
//
// JUCE's own entry point is renamed for its client source (plugin/CMakeLists.txt); this file
// defines the exported VSTPluginMain, and the linker makes `main` the same function. Parameter
// reads and writes go straight to JUCE: it checks the index, and the parameters refuse values
// that are not finite.

extern "C" AEffect* juceVstPluginMain (audioMasterCallback audioMaster);
extern "C" __attribute__ ((visibility ("default"))) AEffect* VSTPluginMain (audioMasterCallback audioMaster);

namespace
{
// Preparing for 8192 samples takes a fraction of a second; the cost grows with the size.
constexpr int maxBlockSize = 8192;
// The client's own block size until the host sets one.
constexpr int juceDefaultBlockSize = 1024;
// Quavel has two channels a side; a host that claims more gets the call refused, not overrun.
constexpr int maxChannels = 8;
// The host's content scale multiplies the editor's own size, which its window scale keeps within
// 240 x 297 .. 960 x 1190. From 0.5 to 4 the rectangle stays within 120 x 148 .. 3840 x 4760:
// sizes a screen can show, far from the 32767 where the 16-bit fields wrap.
constexpr float minContentScale = 0.5f;
constexpr float maxContentScale = 4.0f;

// A block holds the gate for a few milliseconds; one held this long is held by the host itself
// (in a callback, waiting on the thread that waits here), and waiting on would hang the host.
// Long enough for a large oversampled block on a loaded machine under the sanitizers.
constexpr auto gateWaitLimit = std::chrono::seconds (4);
// A block in flight usually ends within a few yields; after that the waiter sleeps.
constexpr int yieldsBeforeSleeping = 64;
// A sleeper re-checks the gate at least this often, whatever wakes it.
constexpr auto longestSleep = std::chrono::milliseconds (50);
// Blocks leave the effect to a waiting call once this many blocks have taken it since the call
// began to wait: blocks back to back would otherwise take it again before the woken call gets
// to it. A call that merely waits for its turn costs no block.
constexpr uint32_t blocksBeforeGivingWay = 2;

// The client's own sample rate until the host sets one.
constexpr float juceDefaultSampleRate = 44100.0f;

// effVendorSpecific's index and value for the content scale: 'PreS' and 'AeCs', big-endian.
constexpr int32_t contentScaleIndex = 0x50726553;
constexpr intptr_t contentScaleValue = 0x41654373;

/** Who holds an effect's gate: nobody, a block, or a call that changes what a block relies on. */
enum Gate : int
{
    gateFree,
    gateInBlock,
    gateReconfiguring,
};

/** Whether the host has resumed the effect; a fresh one is resumed by the client's first block. */
enum Mains : int
{
    mainsFresh,
    mainsResumed,
    mainsSuspended,
    mainsClosed,
};

/** A side of the layout call the client last accepted that the call left out (a NULL pointer). */
constexpr int absentSide = INT_MIN;
/** What the accepted arrangements hold before any layout call was accepted: no call matches. */
constexpr int noLayoutYet = INT_MIN + 1;

/** One side of a layout call, kept for later: its type, channel count and speakers. */
struct KeptArrangement
{
    int type = 0;
    int numChannels = 0;
    VstSpeakerProperties speakers[maxChannels]{};
};

struct PendingLayout
{
    bool hasInputs = false;
    bool hasOutputs = false;
    KeptArrangement inputs, outputs;
};

/** The calls that gave up waiting, the latest of each kind. */
struct PendingCalls
{
    float sampleRate = 0.0f; // 0: none
    int blockSize = 0;       // 0: none
    bool hasLayout = false;
    PendingLayout layout;
};

/** What the guard keeps for one effect. Claimed at creation, released at effClose and reused;
    never freed before the library is unloaded, so any thread may walk the list at any time. */
struct GuardedEffect
{
    std::atomic<AEffect*> effect{nullptr};
    AEffectDispatcherProc dispatcher = nullptr;
    AEffectProcessProc processReplacing = nullptr;
    AEffectProcessDoubleProc processDoubleReplacing = nullptr;
    // The block size last given to the client, and the smallest one since its last resume.
    std::atomic<int> blockSize{juceDefaultBlockSize};
    std::atomic<int> pieceLimit{juceDefaultBlockSize};
    // The channels of the layout the client last accepted, a side each.
    std::atomic<int> numInputs{0};
    std::atomic<int> numOutputs{0};
    // The arrangements of the layout call the client last accepted, so that the same call again
    // is answered at once: a side's type and channel count, or absentSide.
    std::atomic<int> acceptedInType{absentSide}, acceptedInChannels{absentSide};
    std::atomic<int> acceptedOutType{absentSide}, acceptedOutChannels{absentSide};
    // Taken by a block (which never waits for it) or by a reconfiguring call (which waits for the
    // block to end); holder is the thread that took it, 0 once it is free. waiters counts the
    // calls waiting for it: a block leaves the effect to them (gives silence), and whoever frees
    // the gate wakes them.
    std::atomic<int> gate{gateFree};
    std::atomic<pthread_t> holder{0};
    std::atomic<int> waiters{0};
    // Counts the blocks that took the gate; waitingSince is the count when the first of the
    // present waiters began to wait.
    std::atomic<uint32_t> blocksTaken{0};
    std::atomic<uint32_t> waitingSince{0};
    // Counts the effects that have used this node, so that a caller that waited can tell that the
    // effect it came for was closed and the node given to another.
    std::atomic<uint64_t> generation{0};
    // Changed only while the gate is held (but reset when the node is claimed).
    std::atomic<int> mains{mainsFresh};
    // The rate last given to the client, and the one it was last prepared at.
    std::atomic<float> sampleRate{juceDefaultSampleRate};
    std::atomic<float> preparedRate{juceDefaultSampleRate};
    // Whether no block has been processed since the host's last resume (or since creation).
    std::atomic<bool> isAwaitingFirstBlock{true};
    // Rate, block size and layout calls that gave up waiting, made on the client once the gate
    // is next taken (as a call made while suspended, they take effect at the next resume).
    std::mutex pendingLock;
    PendingCalls pending;
    std::atomic<bool> hasPendingCalls{false};
    audioMasterCallback hostCallback = nullptr;
    AEffectSetParameterProc setParameter = nullptr;
    GuardedEffect* next = nullptr;
};

std::atomic<GuardedEffect*> guardedEffects{nullptr};

struct GuardedEffectsOwner
{
    ~GuardedEffectsOwner()
    {
        // The library is being unloaded, so the host has closed every effect; or the process
        // exits with an effect whose close gave up (keepLibraryLoaded), whose threads may still
        // call in: then the list stays, and with it the effect, still reachable.
        for (auto* node = guardedEffects.load(); node != nullptr; node = node->next)
            if (node->effect.load() != nullptr)
                return;

        for (auto* node = guardedEffects.exchange (nullptr); node != nullptr;)
            delete std::exchange (node, node->next);
    }
} guardedEffectsOwner;

GuardedEffect* find (const AEffect* effect) noexcept
{
    for (auto* node = guardedEffects.load (std::memory_order_acquire); node != nullptr; node = node->next)
        if (node->effect.load (std::memory_order_acquire) == effect)
            return node;

    return nullptr;
}

GuardedEffect& claim (AEffect* effect)
{
    for (auto* node = guardedEffects.load (std::memory_order_acquire); node != nullptr; node = node->next)
    {
        AEffect* expected = nullptr;

        if (node->effect.compare_exchange_strong (expected, effect, std::memory_order_acq_rel))
            return *node;
    }

    auto* node = new GuardedEffect();
    node->effect.store (effect, std::memory_order_relaxed);
    node->next = guardedEffects.load (std::memory_order_relaxed);

    while (!guardedEffects.compare_exchange_weak (node->next, node, std::memory_order_acq_rel))
    {
    }

    return *node;
}

static_assert (sizeof (std::atomic<int>) == sizeof (int) && std::atomic<int>::is_always_lock_free, "the gate is waited on as a futex word");

int* futexWord (std::atomic<int>& word) noexcept
{
    return reinterpret_cast<int*> (&word);
}

/** Sleeps while the gate still holds `seen`, at most `timeout`; a wake or a change ends it early. */
void sleepOnGate (GuardedEffect& node, int seen, std::chrono::nanoseconds timeout) noexcept
{
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds> (timeout);
    timespec relative{};
    relative.tv_sec = (time_t) seconds.count();
    relative.tv_nsec = (long) (timeout - seconds).count();
    syscall (SYS_futex, futexWord (node.gate), FUTEX_WAIT_PRIVATE, seen, &relative, nullptr, 0);
}

/** Frees the gate and wakes the callers that sleep on it. Never blocks: the audio thread calls it. */
void releaseGate (GuardedEffect& node) noexcept
{
    node.holder.store (0, std::memory_order_relaxed);
    // Sequentially consistent with the waiter's count and re-check: either this sees the waiter,
    // or the waiter sees the gate free and does not sleep.
    node.gate.store (gateFree, std::memory_order_seq_cst);

    if (node.waiters.load (std::memory_order_seq_cst) > 0)
        syscall (SYS_futex, futexWord (node.gate), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
}

/** Whether a call waits for the gate and blocks have taken it blocksBeforeGivingWay times since. */
bool hasWaiterLostToBlocks (const GuardedEffect& node) noexcept
{
    if (node.waiters.load (std::memory_order_seq_cst) == 0)
        return false;

    return node.blocksTaken.load (std::memory_order_relaxed) - node.waitingSince.load (std::memory_order_relaxed) >= blocksBeforeGivingWay;
}

template <typename Sample>
Sample* silence() noexcept
{
    // Only ever read: the client copies inputs into its output channels.
    alignas (64) static Sample zeros[maxBlockSize]{};
    return zeros;
}

template <typename Sample>
void clearOutputs (Sample** outputs, int numOuts, int32_t numSamples) noexcept
{
    for (int ch = 0; ch < numOuts; ++ch)
        if (outputs[ch] != nullptr)
            std::fill (outputs[ch], outputs[ch] + numSamples, Sample (0));
}

template <typename Sample, typename Process>
void processInPieces (AEffect* effect, Sample** inputs, Sample** outputs, int32_t numSamples, Process process, int pieceLimit, int numIns, int numOuts) noexcept
{
    bool hasMissingInput = false;

    for (int ch = 0; ch < numIns; ++ch)
        hasMissingInput = hasMissingInput || inputs[ch] == nullptr;

    if (numSamples <= pieceLimit && !hasMissingInput)
    {
        process (effect, inputs, outputs, numSamples);
        return;
    }

    Sample* pieceInputs[maxChannels]{};
    Sample* pieceOutputs[maxChannels]{};

    for (int32_t start = 0; start < numSamples; start += pieceLimit)
    {
        const int32_t length = std::min (pieceLimit, numSamples - start);

        // In-place and aliased channels stay in place and aliased, piece by piece.
        for (int ch = 0; ch < numIns; ++ch)
            pieceInputs[ch] = inputs[ch] != nullptr ? inputs[ch] + start : silence<Sample>();

        for (int ch = 0; ch < numOuts; ++ch)
            pieceOutputs[ch] = outputs[ch] != nullptr ? outputs[ch] + start : nullptr;

        process (effect, pieceInputs, pieceOutputs, length);
    }
}

template <typename Sample, typename Process>
void guardedProcess (AEffect* effect, Sample** inputs, Sample** outputs, int32_t numSamples, Process GuardedEffect::*process) noexcept
{
    if (numSamples <= 0 || inputs == nullptr || outputs == nullptr)
        return;

    auto* node = find (effect);

    if (node == nullptr || node->*process == nullptr)
        return;

    const int numIns = node->numInputs.load (std::memory_order_relaxed);
    const int numOuts = node->numOutputs.load (std::memory_order_relaxed);

    if (numIns < 0 || numOuts < 0 || numIns > maxChannels || numOuts > maxChannels)
        return;

    int expected = gateFree;

    // A call that has waited while blocks took the gate goes first.
    if (hasWaiterLostToBlocks (*node) || !node->gate.compare_exchange_strong (expected, gateInBlock, std::memory_order_acquire, std::memory_order_relaxed))
    {
        // Another thread changes the effect (or processes it) right now.
        clearOutputs (outputs, numOuts, numSamples);
        return;
    }

    node->holder.store (pthread_self(), std::memory_order_relaxed);
    // Only the gate's holder counts, so no read-modify-write is needed on the audio thread.
    node->blocksTaken.store (node->blocksTaken.load (std::memory_order_relaxed) + 1, std::memory_order_relaxed);

    const auto mains = node->mains.load (std::memory_order_relaxed);
    // Read again under the gate: a layout accepted since the first read is the one the client uses.
    const int heldIns = node->numInputs.load (std::memory_order_relaxed);
    const int heldOuts = node->numOutputs.load (std::memory_order_relaxed);

    // The effect may have been closed between the look-up and the claim.
    if (node->effect.load (std::memory_order_relaxed) != effect || mains == mainsSuspended || mains == mainsClosed || heldIns != numIns || heldOuts != numOuts)
    {
        clearOutputs (outputs, std::min (numOuts, heldOuts), numSamples);
    }
    else
    {
        // From here on the client counts as resumed, by the host or by its own first block.
        if (mains == mainsFresh)
        {
            node->preparedRate.store (node->sampleRate.load (std::memory_order_relaxed), std::memory_order_relaxed);
            node->mains.store (mainsResumed, std::memory_order_relaxed);
        }

        node->isAwaitingFirstBlock.store (false, std::memory_order_relaxed);
        const int pieceLimit = std::clamp (node->pieceLimit.load (std::memory_order_relaxed), 1, maxBlockSize);
        processInPieces (effect, inputs, outputs, numSamples, node->*process, pieceLimit, numIns, numOuts);
    }

    releaseGate (*node);
}

void processReplacing (AEffect* effect, float** inputs, float** outputs, int32_t numSamples)
{
    guardedProcess (effect, inputs, outputs, numSamples, &GuardedEffect::processReplacing);
}

void processDoubleReplacing (AEffect* effect, double** inputs, double** outputs, int32_t numSamples)
{
    guardedProcess (effect, inputs, outputs, numSamples, &GuardedEffect::processDoubleReplacing);
}

bool needsPointer (int32_t opcode) noexcept
{
    switch (opcode)
    {
        case effCanDo:
        case effGetChunk:
        case effGetInputProperties:
        case effGetOutputProperties:
        case effEditGetRect:
        case effGetSpeakerArrangement:
        case effGetEffectName:
        case effGetVendorString:
        case effGetProductString:
        case effGetProgramNameIndexed:
            return true;
        default:
            return false;
    }
}

bool changesWhatABlockUses (int32_t opcode) noexcept
{
    return opcode == effMainsChanged || opcode == effSetBlockSize || opcode == effSetSampleRate || opcode == effSetSpeakerArrangement || opcode == effClose;
}

/** Holds the effect's gate for one reconfiguring call, once any block in flight has ended.
    isAllowed is false when the call must not go on: made from inside a block on its thread, the
    block not ending within gateWaitLimit, or the effect closed while the call waited. */
class Reconfiguration
{
public:
    Reconfiguration (GuardedEffect& guarded, const AEffect* effect) noexcept
        : node (guarded),
          generation (guarded.generation.load (std::memory_order_seq_cst))
    {
        const auto self = pthread_self();

        if (pthread_equal (node.holder.load (std::memory_order_acquire), self) != 0)
        {
            // Called again on the thread that holds the gate: from inside a reconfiguring call,
            // which goes on under that call's hold, or from inside a block, whose buffers must
            // stay as they are: refused.
            isAllowed = node.gate.load (std::memory_order_relaxed) == gateReconfiguring && node.mains.load (std::memory_order_relaxed) != mainsClosed;
            return;
        }

        if (!takeGate())
        {
            isAllowed = false;
            return;
        }

        node.holder.store (self, std::memory_order_release);
        isHolding = true;

        // Read in this order: a new effect's claim moves the generation on before it resets mains.
        const auto mains = node.mains.load (std::memory_order_seq_cst);
        isAllowed = mains != mainsClosed && node.generation.load (std::memory_order_seq_cst) == generation && node.effect.load (std::memory_order_seq_cst) == effect;
    }

    ~Reconfiguration()
    {
        if (!isHolding)
            return;

        const bool hasClosedTheEffect = isAllowed && node.mains.load (std::memory_order_relaxed) == mainsClosed;
        releaseGate (node);

        // Only now may another effect claim the node: its gate is free, and a caller that waited
        // for the closed effect finds it closed (or the node's generation moved on) and goes.
        if (hasClosedTheEffect)
            node.effect.store (nullptr, std::memory_order_seq_cst);
    }

    Reconfiguration (const Reconfiguration&) = delete;
    Reconfiguration& operator= (const Reconfiguration&) = delete;

    bool isAllowed = true;
    /** The gate stayed taken by a block for all of gateWaitLimit. */
    bool hasGivenUp = false;

private:
    bool takeGate() noexcept
    {
        int seen = gateFree;

        if (node.gate.compare_exchange_strong (seen, gateReconfiguring, std::memory_order_acquire, std::memory_order_relaxed))
            return true;

        const auto deadline = std::chrono::steady_clock::now() + gateWaitLimit;

        if (node.waiters.fetch_add (1, std::memory_order_seq_cst) == 0)
            node.waitingSince.store (node.blocksTaken.load (std::memory_order_relaxed), std::memory_order_relaxed);

        bool isTaken = false;

        for (int attempt = 0; !isTaken; ++attempt)
        {
            seen = gateFree;
            isTaken = node.gate.compare_exchange_strong (seen, gateReconfiguring, std::memory_order_seq_cst, std::memory_order_seq_cst);

            if (isTaken)
                break;

            if (attempt < yieldsBeforeSleeping)
            {
                std::this_thread::yield();
                continue;
            }

            const auto now = std::chrono::steady_clock::now();

            if (now >= deadline)
                break;

            sleepOnGate (node, seen, std::min<std::chrono::nanoseconds> (deadline - now, longestSleep));
        }

        node.waiters.fetch_sub (1, std::memory_order_seq_cst);
        hasGivenUp = !isTaken;
        return isTaken;
    }

    GuardedEffect& node;
    const uint64_t generation;
    bool isHolding = false;
};

/** The channels an accepted arrangement gives one side; the side's count stays when the host
    left it out. */
int acceptedChannels (const VstSpeakerArrangement* arrangement, int current, int numChannels) noexcept
{
    if (arrangement == nullptr || arrangement->numChannels < 0)
        return current;

    return std::min (arrangement->numChannels, numChannels);
}

intptr_t forward (GuardedEffect& node, AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt)
{
    switch (opcode)
    {
        case effSetSpeakerArrangement:
        {
            const auto* inputs = reinterpret_cast<const VstSpeakerArrangement*> (value);
            const auto* outputs = static_cast<const VstSpeakerArrangement*> (ptr);
            const int numIns = acceptedChannels (inputs, node.numInputs.load (std::memory_order_relaxed), effect->numInputs);
            const int numOuts = acceptedChannels (outputs, node.numOutputs.load (std::memory_order_relaxed), effect->numOutputs);
            const auto result = node.dispatcher (effect, opcode, index, value, ptr, opt);

            if (result != 0)
            {
                node.numInputs.store (numIns, std::memory_order_relaxed);
                node.numOutputs.store (numOuts, std::memory_order_relaxed);
                node.acceptedInType.store (inputs != nullptr ? inputs->type : absentSide, std::memory_order_relaxed);
                node.acceptedInChannels.store (inputs != nullptr ? inputs->numChannels : absentSide, std::memory_order_relaxed);
                node.acceptedOutType.store (outputs != nullptr ? outputs->type : absentSide, std::memory_order_relaxed);
                node.acceptedOutChannels.store (outputs != nullptr ? outputs->numChannels : absentSide, std::memory_order_relaxed);
            }

            return result;
        }
        case effMainsChanged:
        {
            const auto result = node.dispatcher (effect, opcode, index, value, ptr, opt);
            const auto mains = node.mains.load (std::memory_order_relaxed);

            // A suspend before any resume or block leaves the client's first-block resume armed.
            if (value != 0)
            {
                node.preparedRate.store (node.sampleRate.load (std::memory_order_relaxed), std::memory_order_relaxed);
                node.mains.store (mainsResumed, std::memory_order_relaxed);
                node.isAwaitingFirstBlock.store (true, std::memory_order_relaxed);
            }
            else if (mains != mainsFresh)
            {
                node.mains.store (mainsSuspended, std::memory_order_relaxed);
            }

            return result;
        }
        case effSetSampleRate:
        {
            const auto result = node.dispatcher (effect, opcode, index, value, ptr, opt);
            node.sampleRate.store (opt, std::memory_order_relaxed);

            if (node.mains.load (std::memory_order_relaxed) == mainsResumed && opt != node.preparedRate.load (std::memory_order_relaxed))
            {
                // Resumed at another rate: prepare again, so that the next block runs at this one.
                // The resume discards the client's copy buffers; the next ones have the current size.
                node.dispatcher (effect, effMainsChanged, 0, 0, nullptr, 0.0f);
                node.dispatcher (effect, effMainsChanged, 0, 1, nullptr, 0.0f);
                node.preparedRate.store (opt, std::memory_order_relaxed);
                node.pieceLimit.store (node.blockSize.load (std::memory_order_relaxed), std::memory_order_relaxed);
            }

            return result;
        }
        case effClose:
        {
            const auto result = node.dispatcher (effect, opcode, index, value, ptr, opt);
            node.mains.store (mainsClosed, std::memory_order_relaxed);
            return result;
        }
        default:
            return node.dispatcher (effect, opcode, index, value, ptr, opt);
    }
}

/** A reconfiguring call made on the client under the gate, with the guard's bookkeeping. */
intptr_t reconfigure (GuardedEffect& node, AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt)
{
    if (opcode == effSetBlockSize)
    {
        node.blockSize.store ((int) value, std::memory_order_relaxed);
        node.pieceLimit.store (std::min (node.pieceLimit.load (std::memory_order_relaxed), (int) value), std::memory_order_relaxed);
    }
    else if (opcode == effMainsChanged && value != 0)
    {
        // A resume discards the client's copy buffers; the next ones have the current size.
        node.pieceLimit.store (node.blockSize.load (std::memory_order_relaxed), std::memory_order_relaxed);
    }

    return forward (node, effect, opcode, index, value, ptr, opt);
}

/** Whether one side of a layout call asks for what the client last accepted for it. */
bool isAcceptedSide (const VstSpeakerArrangement* side, const std::atomic<int>& type, const std::atomic<int>& numChannels) noexcept
{
    if (side == nullptr)
        return type.load (std::memory_order_relaxed) == absentSide && numChannels.load (std::memory_order_relaxed) == absentSide;

    return side->type == type.load (std::memory_order_relaxed) && side->numChannels == numChannels.load (std::memory_order_relaxed);
}

/** Whether a reconfiguring call asks for what is already in force, with no earlier call still
    to be made: the rate, block size or layout in force, a resume while resumed at them, a
    suspend while suspended. */
bool changesNothing (GuardedEffect& node, int32_t opcode, intptr_t value, void* ptr, float opt) noexcept
{
    if (node.hasPendingCalls.load (std::memory_order_acquire))
        return false;

    const auto mains = node.mains.load (std::memory_order_relaxed);
    const float rate = node.sampleRate.load (std::memory_order_relaxed);
    const bool isPreparedAsSet = rate == node.preparedRate.load (std::memory_order_relaxed) && node.pieceLimit.load (std::memory_order_relaxed) == node.blockSize.load (std::memory_order_relaxed);

    switch (opcode)
    {
        case effSetBlockSize:
            return (int) value == node.blockSize.load (std::memory_order_relaxed);
        case effSetSampleRate:
            return opt == rate && (mains != mainsResumed || isPreparedAsSet);
        case effSetSpeakerArrangement:
            return isAcceptedSide (reinterpret_cast<const VstSpeakerArrangement*> (value), node.acceptedInType, node.acceptedInChannels) && isAcceptedSide (static_cast<const VstSpeakerArrangement*> (ptr), node.acceptedOutType, node.acceptedOutChannels);
        case effMainsChanged:
            return value != 0 ? mains == mainsResumed && isPreparedAsSet : mains == mainsSuspended;
        default:
            return false;
    }
}

void keep (KeptArrangement& kept, const VstSpeakerArrangement& side) noexcept
{
    kept.type = side.type;
    kept.numChannels = side.numChannels;
    const int numSpeakers = std::clamp (side.numChannels, 0, maxChannels);
    std::memcpy (kept.speakers, side.speakers, sizeof (VstSpeakerProperties) * (size_t) numSpeakers);
}

/** Keeps the library loaded for the rest of the process: an effect left allocated runs JUCE's
    message and timer threads on its code, which an unload would unmap under them. */
void keepLibraryLoaded() noexcept
{
    Dl_info info{};

    if (dladdr (reinterpret_cast<void*> (&VSTPluginMain), &info) != 0 && info.dli_fname != nullptr)
        dlopen (info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

/** A call whose gate stayed taken: a rate, block size or layout is kept for the next time the
    gate is taken (hosts do not look at the answer), and a close leaves the effect allocated. */
void giveUp (GuardedEffect& node, int32_t opcode, intptr_t value, void* ptr, float opt) noexcept
{
    if (opcode == effClose)
    {
        keepLibraryLoaded();
        return;
    }

    const std::lock_guard<std::mutex> lock (node.pendingLock);
    auto& pending = node.pending;

    if (opcode == effSetSampleRate)
    {
        pending.sampleRate = opt;
    }
    else if (opcode == effSetBlockSize)
    {
        pending.blockSize = (int) value;
    }
    else if (opcode == effSetSpeakerArrangement)
    {
        const auto* inputs = reinterpret_cast<const VstSpeakerArrangement*> (value);
        const auto* outputs = static_cast<const VstSpeakerArrangement*> (ptr);
        pending.hasLayout = true;
        pending.layout.hasInputs = inputs != nullptr;
        pending.layout.hasOutputs = outputs != nullptr;

        if (inputs != nullptr)
            keep (pending.layout.inputs, *inputs);

        if (outputs != nullptr)
            keep (pending.layout.outputs, *outputs);
    }
    else
    {
        return;
    }

    node.hasPendingCalls.store (true, std::memory_order_release);
}

/** Under the gate: the calls that gave up earlier, in the order layout, rate, block size, each
    unless the call about to be made is of its kind and replaces it. */
void makePendingCalls (GuardedEffect& node, AEffect* effect, int32_t opcode)
{
    if (!node.hasPendingCalls.load (std::memory_order_acquire))
        return;

    PendingCalls calls;
    {
        const std::lock_guard<std::mutex> lock (node.pendingLock);
        calls = std::exchange (node.pending, PendingCalls{});
        node.hasPendingCalls.store (false, std::memory_order_release);
    }

    if (calls.hasLayout && opcode != effSetSpeakerArrangement)
    {
        auto* inputs = calls.layout.hasInputs ? &calls.layout.inputs : nullptr;
        auto* outputs = calls.layout.hasOutputs ? &calls.layout.outputs : nullptr;
        reconfigure (node, effect, effSetSpeakerArrangement, 0, reinterpret_cast<intptr_t> (inputs), outputs, 0.0f);
    }

    if (calls.sampleRate != 0.0f && opcode != effSetSampleRate)
        reconfigure (node, effect, effSetSampleRate, 0, 0, nullptr, calls.sampleRate);

    if (calls.blockSize != 0 && opcode != effSetBlockSize)
        reconfigure (node, effect, effSetBlockSize, 0, calls.blockSize, nullptr, 0.0f);
}

/** Calls that set parameters: a new "Oversampling" factor changes the latency. */
bool mayChangeTheLatency (int32_t opcode) noexcept
{
    return opcode == effSetChunk || opcode == effString2Parameter || opcode == effSetProgram;
}

/** Around a call that may change the latency before the effect's first block since its resume:
    an offline host reads the latency then, and may process right after the call, so the host
    is told of a change on the calling thread before the call returns. Once blocks run, the
    plug-in's message thread tells it. Never on a thread inside a block. */
class LatencyWatch
{
public:
    LatencyWatch (GuardedEffect& guarded, AEffect* watched) noexcept
        : node (guarded),
          effect (watched),
          isWatching (guarded.isAwaitingFirstBlock.load (std::memory_order_relaxed) && guarded.hostCallback != nullptr && pthread_equal (guarded.holder.load (std::memory_order_acquire), pthread_self()) == 0),
          changesTold (latencyChangesToldOnThisThread())
    {
    }

    ~LatencyWatch()
    {
        // Counted on this thread, not read off initialDelay, which JUCE's message thread writes.
        // No gate is held here: a host may suspend and resume the effect from its answer.
        if (isWatching && latencyChangesToldOnThisThread() != changesTold && node.effect.load (std::memory_order_acquire) == effect)
            node.hostCallback (effect, audioMasterIOChanged, 0, 0, nullptr, 0.0f);
    }

    LatencyWatch (const LatencyWatch&) = delete;
    LatencyWatch& operator= (const LatencyWatch&) = delete;

private:
    GuardedEffect& node;
    AEffect* const effect;
    const bool isWatching;
    const int changesTold;
};

intptr_t dispatcher (AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt)
{
    auto* node = find (effect);

    if (node == nullptr || node->dispatcher == nullptr)
        return 0;

    if (needsPointer (opcode) && ptr == nullptr)
        return 0;

    switch (opcode)
    {
        case effString2Parameter:
            if (ptr == nullptr)
                return index >= 0 && index < effect->numParams ? 1 : 0;
            break;
        case effVendorSpecific:
            if (index == contentScaleIndex && value == contentScaleValue && !(opt >= minContentScale && opt <= maxContentScale))
                return 0;
            break;
        case effGetSpeakerArrangement:
            // Both the input's and the output's arrangement are written through.
            if (value == 0)
                return 0;
            break;
        case effSetSampleRate:
            if (!std::isfinite (opt))
                return 0;
            break;
        case effSetBlockSize:
            value = std::clamp<intptr_t> (value, 1, maxBlockSize);
            break;
        default:
            break;
    }

    if (!changesWhatABlockUses (opcode))
    {
        if (!mayChangeTheLatency (opcode))
            return forward (*node, effect, opcode, index, value, ptr, opt);

        const LatencyWatch watch (*node, effect);
        return forward (*node, effect, opcode, index, value, ptr, opt);
    }

    // A call that changes nothing needs no gate: it never waits for a block, nor costs one.
    if (changesNothing (*node, opcode, value, ptr, opt))
        return opcode == effSetSpeakerArrangement ? 1 : 0;

    const Reconfiguration reconfiguration (*node, effect);

    if (!reconfiguration.isAllowed)
    {
        if (reconfiguration.hasGivenUp)
            giveUp (*node, opcode, value, ptr, opt);

        return 0;
    }

    makePendingCalls (*node, effect, opcode);
    return reconfigure (*node, effect, opcode, index, value, ptr, opt);
}

/** The host's setParameter, watched for a latency change before the first block. */
void setParameter (AEffect* effect, int32_t index, float value)
{
    auto* node = find (effect);

    if (node == nullptr || node->setParameter == nullptr)
        return;

    if (!node->isAwaitingFirstBlock.load (std::memory_order_relaxed))
    {
        node->setParameter (effect, index, value);
        return;
    }

    const LatencyWatch watch (*node, effect);
    node->setParameter (effect, index, value);
}
} // namespace

extern "C" AEffect* VSTPluginMain (audioMasterCallback audioMaster)
{
    auto* effect = juceVstPluginMain (audioMaster);

    if (effect == nullptr)
        return nullptr;

    // The host has not seen the effect yet, so nothing calls it while its callbacks change.
    auto& node = claim (effect);
    // First, so that a caller still waiting for the node's last effect sees that it is gone. The
    // gate was freed before the node was, and is left as it is.
    node.generation.fetch_add (1, std::memory_order_seq_cst);
    node.dispatcher = effect->dispatcher;
    node.setParameter = effect->setParameter;
    node.hostCallback = audioMaster;
    node.processReplacing = effect->processReplacing;
    node.processDoubleReplacing = effect->processDoubleReplacing;
    node.blockSize.store (juceDefaultBlockSize, std::memory_order_relaxed);
    node.pieceLimit.store (juceDefaultBlockSize, std::memory_order_relaxed);
    node.numInputs.store (effect->numInputs, std::memory_order_relaxed);
    node.numOutputs.store (effect->numOutputs, std::memory_order_relaxed);

    for (auto* side : {&node.acceptedInType, &node.acceptedInChannels, &node.acceptedOutType, &node.acceptedOutChannels})
        side->store (noLayoutYet, std::memory_order_relaxed);

    node.isAwaitingFirstBlock.store (true, std::memory_order_relaxed);
    {
        const std::lock_guard<std::mutex> lock (node.pendingLock);
        node.pending = {};
        node.hasPendingCalls.store (false, std::memory_order_relaxed);
    }
    node.sampleRate.store (juceDefaultSampleRate, std::memory_order_relaxed);
    node.preparedRate.store (juceDefaultSampleRate, std::memory_order_relaxed);
    node.mains.store (mainsFresh, std::memory_order_seq_cst);

    effect->dispatcher = dispatcher;
    effect->setParameter = setParameter;
    effect->processReplacing = processReplacing;
    effect->processDoubleReplacing = processDoubleReplacing;
    return effect;
}
