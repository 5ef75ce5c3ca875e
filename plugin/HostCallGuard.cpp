#include <pluginterfaces/vst2.x/aeffectx.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <utility>

// A thin guard between the host and JUCE 7.0.5's VST2 client, which trusts every host call:
//
// - effCanDo, effString2Parameter, effGetChunk, effGetInputProperties, effGetOutputProperties,
//   effEditGetRect and effGetSpeakerArrangement with a NULL pointer: the client reads or writes
//   through it (and effString2Parameter sets the parameter to 0). effGetEffectName,
//   effGetVendorString, effGetProductString and effGetProgramNameIndexed write nothing but answer
//   1, as if they had. Each is answered 0, nothing forwarded. (The other name opcodes write
//   nothing through NULL and answer 0 already.)
// - effSetBlockSize: the client allocates its buffers from the size unchecked (-1 throws out of
//   the host, 2^20 makes a resume take a minute and gigabytes). Clamped to 1 .. maxBlockSize.
// - effSetSampleRate with a rate that is not finite: the client's tail size then converts NaN to
//   an integer. Refused.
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

template <typename Sample, typename Process>
void processInPieces (AEffect* effect, Sample** inputs, Sample** outputs, int32_t numSamples, Process process, int pieceLimit) noexcept
{
    const int numIns = effect->numInputs;
    const int numOuts = effect->numOutputs;

    if (numIns < 0 || numOuts < 0 || numIns > maxChannels || numOuts > maxChannels)
        return;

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

    const int pieceLimit = std::clamp (node->pieceLimit.load (std::memory_order_relaxed), 1, maxBlockSize);
    processInPieces (effect, inputs, outputs, numSamples, node->*process, pieceLimit);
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
        case effString2Parameter:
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

intptr_t dispatcher (AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt)
{
    auto* node = find (effect);

    if (node == nullptr || node->dispatcher == nullptr)
        return 0;

    if (needsPointer (opcode) && ptr == nullptr)
        return 0;

    switch (opcode)
    {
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
            node->blockSize.store ((int) value, std::memory_order_relaxed);
            node->pieceLimit.store (std::min (node->pieceLimit.load (std::memory_order_relaxed), (int) value), std::memory_order_relaxed);
            break;
        case effMainsChanged:
            // A resume discards the client's copy buffers; the next ones have the current size.
            if (value != 0)
                node->pieceLimit.store (node->blockSize.load (std::memory_order_relaxed), std::memory_order_relaxed);
            break;
        case effClose:
        {
            const auto result = node->dispatcher (effect, opcode, index, value, ptr, opt);
            node->effect.store (nullptr, std::memory_order_release);
            return result;
        }
        default:
            break;
    }

    return node->dispatcher (effect, opcode, index, value, ptr, opt);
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

    effect->dispatcher = dispatcher;
    effect->processReplacing = processReplacing;
    effect->processDoubleReplacing = processDoubleReplacing;
    return effect;
}
