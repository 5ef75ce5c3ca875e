#include <pluginterfaces/vst2.x/aeffectx.h>

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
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
//   effSetBlockSize, effSetSampleRate and effClose wait for a block in flight on another thread to
//   end, and a block that starts meanwhile is silence. The audio thread never waits: it claims
//   the effect with one compare-and-swap and gives silence when it cannot. Such a call made from
//   inside a block, on the block's own thread, is answered 0 and not forwarded.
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
    // Taken by a block (which never waits for it) or by a reconfiguring call (which waits for the
    // block to end); holder is the thread that took it, 0 once it is free.
    std::atomic<int> gate{gateFree};
    std::atomic<pthread_t> holder{0};
    // Changed only while the gate is held.
    std::atomic<int> mains{mainsFresh};
    GuardedEffect* next = nullptr;
};

std::atomic<GuardedEffect*> guardedEffects{nullptr};

struct GuardedEffectsOwner
{
    ~GuardedEffectsOwner()
    {
        // The library is being unloaded: the host has closed every effect.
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

    if (!node->gate.compare_exchange_strong (expected, gateInBlock, std::memory_order_acquire, std::memory_order_relaxed))
    {
        // Another thread changes the effect (or processes it) right now.
        clearOutputs (outputs, numOuts, numSamples);
        return;
    }

    node->holder.store (pthread_self(), std::memory_order_relaxed);

    // The effect may have been closed between the look-up and the claim.
    if (node->effect.load (std::memory_order_relaxed) != effect || node->mains.load (std::memory_order_relaxed) == mainsSuspended)
    {
        clearOutputs (outputs, numOuts, numSamples);
    }
    else
    {
        // From here on the client counts as resumed, by the host or by its own first block.
        node->mains.store (mainsResumed, std::memory_order_relaxed);
        const int pieceLimit = std::clamp (node->pieceLimit.load (std::memory_order_relaxed), 1, maxBlockSize);
        processInPieces (effect, inputs, outputs, numSamples, node->*process, pieceLimit, numIns, numOuts);
    }

    node->holder.store (0, std::memory_order_relaxed);
    node->gate.store (gateFree, std::memory_order_release);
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
    return opcode == effMainsChanged || opcode == effSetBlockSize || opcode == effSetSampleRate || opcode == effClose;
}

/** Holds the effect's gate for one reconfiguring call, once any block in flight has ended. */
class Reconfiguration
{
public:
    explicit Reconfiguration (GuardedEffect& guarded) noexcept
        : node (guarded)
    {
        const auto self = pthread_self();

        if (pthread_equal (node.holder.load (std::memory_order_acquire), self) != 0)
        {
            // Called again on the thread that holds the gate: from inside a reconfiguring call,
            // which goes on under that call's hold, or from inside a block, whose buffers must
            // stay as they are: refused.
            isAllowed = node.gate.load (std::memory_order_relaxed) == gateReconfiguring;
            return;
        }

        for (int expected = gateFree; !node.gate.compare_exchange_weak (expected, gateReconfiguring, std::memory_order_acquire, std::memory_order_relaxed); expected = gateFree)
            std::this_thread::yield();

        node.holder.store (self, std::memory_order_release);
        isHolding = true;
    }

    ~Reconfiguration()
    {
        if (!isHolding)
            return;

        node.holder.store (0, std::memory_order_relaxed);
        node.gate.store (gateFree, std::memory_order_release);
    }

    Reconfiguration (const Reconfiguration&) = delete;
    Reconfiguration& operator= (const Reconfiguration&) = delete;

    bool isAllowed = true;

private:
    GuardedEffect& node;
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
            }

            return result;
        }
        case effMainsChanged:
        {
            const auto result = node.dispatcher (effect, opcode, index, value, ptr, opt);
            const auto mains = node.mains.load (std::memory_order_relaxed);

            // A suspend before any resume or block leaves the client's first-block resume armed.
            if (value != 0)
                node.mains.store (mainsResumed, std::memory_order_relaxed);
            else if (mains != mainsFresh)
                node.mains.store (mainsSuspended, std::memory_order_relaxed);

            return result;
        }
        case effClose:
        {
            const auto result = node.dispatcher (effect, opcode, index, value, ptr, opt);
            node.effect.store (nullptr, std::memory_order_release);
            return result;
        }
        default:
            return node.dispatcher (effect, opcode, index, value, ptr, opt);
    }
}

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
        return forward (*node, effect, opcode, index, value, ptr, opt);

    const Reconfiguration reconfiguration (*node);

    if (!reconfiguration.isAllowed)
        return 0;

    if (opcode == effSetBlockSize)
    {
        node->blockSize.store ((int) value, std::memory_order_relaxed);
        node->pieceLimit.store (std::min (node->pieceLimit.load (std::memory_order_relaxed), (int) value), std::memory_order_relaxed);
    }
    else if (opcode == effMainsChanged && value != 0)
    {
        // A resume discards the client's copy buffers; the next ones have the current size.
        node->pieceLimit.store (node->blockSize.load (std::memory_order_relaxed), std::memory_order_relaxed);
    }

    return forward (*node, effect, opcode, index, value, ptr, opt);
}
} // namespace

extern "C" AEffect* VSTPluginMain (audioMasterCallback audioMaster)
{
    auto* effect = juceVstPluginMain (audioMaster);

    if (effect == nullptr)
        return nullptr;

    // The host has not seen the effect yet, so nothing calls it while its callbacks change.
    auto& node = claim (effect);
    node.dispatcher = effect->dispatcher;
    node.processReplacing = effect->processReplacing;
    node.processDoubleReplacing = effect->processDoubleReplacing;
    node.blockSize.store (juceDefaultBlockSize, std::memory_order_relaxed);
    node.pieceLimit.store (juceDefaultBlockSize, std::memory_order_relaxed);
    node.numInputs.store (effect->numInputs, std::memory_order_relaxed);
    node.numOutputs.store (effect->numOutputs, std::memory_order_relaxed);
    node.gate.store (gateFree, std::memory_order_relaxed);
    node.holder.store (0, std::memory_order_relaxed);
    node.mains.store (mainsFresh, std::memory_order_relaxed);

    effect->dispatcher = dispatcher;
    effect->processReplacing = processReplacing;
    effect->processDoubleReplacing = processDoubleReplacing;
    return effect;
}
