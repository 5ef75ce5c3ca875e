/*
 * Hosts a VST2 effect from a shared object over the raw ABI: loadThrough dlopens the library,
 * calls its entry point with hostCallback and registers the returned AEffect so that callbacks can
 * be routed back to their Vst2Plugin. Requests to the plug-in go through dispatch, which answers 0
 * once the effect is closed, and through dispatchString, which reads names into a zeroed fixed
 * buffer. hostCallback finds the instance in one of three ways: through a mutex-guarded registry,
 * through the instance under construction on this thread, or, without locking, through the
 * instance processing on this thread. It records the opcode, calls an optional observer outside
 * the lock, then lets an optional hook answer before its own switch does. The expected order is
 * load, open, sample rate and block size, resume, processing, then close, which suspends when
 * resumed and removes the registry entry after effClose.
 */
#include "Vst2Plugin.h"

#include "Vst2Abi.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <mutex>
#include <unordered_map>

namespace
{
// fst gives a few opcodes placeholder numbers. A plug-in built against the same header (JUCE on
// Debian) uses those placeholders, one built against the classic ABI uses these numbers, so the
// host understands both.
constexpr int classicAudioMasterIoChanged = 13;
constexpr int classicAudioMasterUpdateDisplay = 42;
constexpr int classicEffGetTailSize = 52;

// Room for 255 characters plus the terminator, used both for names read back and for text handed
// to effString2Parameter.
constexpr size_t stringBufferSize = 256;
// Space reserved per arrangement, though fillArrangement fills at most two speakers.
constexpr int maxSpeakers = 8;
// Written into the plug-in's buffer for both the vendor and the product string requests.
constexpr const char* hostName = "Quavel test host";

using EntryPoint = AEffect* (*) (audioMasterCallback);

// The callback only receives the AEffect*, so instances are found through this registry. While
// the entry point runs, the AEffect* is not known yet: the instance under construction on this
// thread answers instead.
std::mutex registryMutex;
// Filled by loadThrough once the magic checks out and emptied by close after effClose; read and
// written only under registryMutex.
std::unordered_map<const AEffect*, Vst2Plugin*> registry;
// Set only around the entry point call in loadThrough, so callbacks made during construction reach
// that instance.
thread_local Vst2Plugin* instanceBeingConstructed = nullptr;
// The instance whose processReplacing runs on this thread (the audio thread), if any.
thread_local Vst2Plugin* processingInstance = nullptr;

// Stack storage for a VstSpeakerArrangement with its trailing speaker array, zero-initialised so
// unset fields read as zero.
struct SpeakerArrangementBuffer
{
    // Header plus room for maxSpeakers properties, as the ABI lays them out after the header.
    alignas (VstSpeakerArrangement) unsigned char bytes[offsetof (VstSpeakerArrangement, speakers) + maxSpeakers * sizeof (VstSpeakerProperties)]{};

    VstSpeakerArrangement* get() noexcept { return reinterpret_cast<VstSpeakerArrangement*> (bytes); }
};

// Fills the header and speakers for one or two channels and refuses any other count. A count of 2
// picks row 1 of speakerTypes, giving left then right; a count of 1 picks row 0, a single mono
// speaker.
bool fillArrangement (SpeakerArrangementBuffer& buffer, int numChannels)
{
    if (numChannels < 1 || numChannels > 2)
        return false;

    auto* arrangement = buffer.get();
    arrangement->type = numChannels == 1 ? kSpeakerArrMono : kSpeakerArrStereo;
    arrangement->numChannels = numChannels;
    // Speakers start at the ABI offset inside the raw bytes, the same offset the buffer's size is
    // built from.
    auto* speakers = reinterpret_cast<VstSpeakerProperties*> (buffer.bytes + offsetof (VstSpeakerArrangement, speakers));
    const int speakerTypes[2][2]{{kSpeakerM, kSpeakerM}, {kSpeakerL, kSpeakerR}};

    for (int channel = 0; channel < numChannels; ++channel)
        speakers[channel].type = speakerTypes[numChannels - 1][channel];

    return true;
}

// Answers 0 when the plug-in passes no buffer, otherwise copies hostName and answers 1.
intptr_t copyHostName (void* ptr)
{
    if (ptr == nullptr)
        return 0;

    std::strcpy (static_cast<char*> (ptr), hostName);
    return 1;
}
} // namespace

std::unique_ptr<Vst2Plugin> Vst2Plugin::load (const std::string& soPath, std::string& error)
{
    // No entry name means loadThrough tries VSTPluginMain and then main.
    return loadThrough (soPath, nullptr, error);
}

std::unique_ptr<Vst2Plugin> Vst2Plugin::loadThrough (const std::string& soPath, const char* entryName, std::string& error)
{
    // RTLD_NOW resolves every symbol up front, so a missing one fails here rather than in the
    // middle of a call; RTLD_LOCAL keeps the library's symbols out of other libraries' lookups.
    void* handle = dlopen (soPath.c_str(), RTLD_NOW | RTLD_LOCAL);

    if (handle == nullptr)
    {
        const char* message = dlerror();
        // dlerror may return null, in which case a generic message naming the path is used
        // instead.
        error = message != nullptr ? message : "dlopen failed: " + soPath;
        return nullptr;
    }

    std::unique_ptr<Vst2Plugin> plugin (new Vst2Plugin());
    // Stored before any later failure, so that an early return destroys the plugin and its
    // destructor releases the handle; close does nothing then because effect is still null.
    plugin->libraryHandle = handle;

    auto entry = reinterpret_cast<EntryPoint> (dlsym (handle, entryName != nullptr ? entryName : "VSTPluginMain"));

    // The fallback to main applies only when the caller named no entry point.
    if (entry == nullptr && entryName == nullptr)
        entry = reinterpret_cast<EntryPoint> (dlsym (handle, "main"));

    if (entry == nullptr)
    {
        error = std::string ("no ") + (entryName != nullptr ? entryName : "VSTPluginMain or main") + " in " + soPath;
        return nullptr;
    }

    // Callbacks made from inside the entry point arrive before the AEffect is registered;
    // findInstance hands them this instance instead.
    instanceBeingConstructed = plugin.get();
    AEffect* created = entry (&Vst2Plugin::hostCallback);
    instanceBeingConstructed = nullptr;

    if (created == nullptr)
    {
        error = "the entry point returned no effect: " + soPath;
        return nullptr;
    }

    // Checked before registering, so an effect with the wrong magic never reaches the registry or
    // effClose.
    if (created->magic != kEffectMagic)
    {
        // Not an effect this host can talk to, so it cannot be closed either; only the handle is released.
        error = "bad magic in the effect from " + soPath;
        return nullptr;
    }

    {
        std::lock_guard<std::mutex> lock (registryMutex);
        // Registered before effect is set and before open, so later callbacks for this AEffect
        // find their instance.
        registry[created] = plugin.get();
    }

    plugin->effect = created;
    return plugin;
}

Vst2Plugin::~Vst2Plugin()
{
    // close runs before dlclose because effClose executes code inside the library that dlclose may
    // unload.
    close();

    if (libraryHandle != nullptr)
        dlclose (libraryHandle);
}

void Vst2Plugin::open()
{
    dispatch (effOpen);
}

void Vst2Plugin::close (bool suspendsFirst)
{
    // Already closed, or never loaded: a second close, or the destructor after close, does
    // nothing.
    if (effect == nullptr)
        return;

    // Passing false for suspendsFirst reproduces hosts that close without suspending.
    if (isResumed && suspendsFirst)
        suspend();

    dispatch (effClose);

    {
        std::lock_guard<std::mutex> lock (registryMutex);
        // Erased only after effClose, so callbacks the plug-in makes while closing still reach
        // this instance.
        registry.erase (effect);
    }

    // effClose frees the effect, so nothing may touch it from here on.
    effect = nullptr;
}

void Vst2Plugin::setSampleRate (double newSampleRate)
{
    // Kept for audioMasterGetSampleRate and for the time info that hostCallback answers.
    sampleRate = newSampleRate;
    dispatch (effSetSampleRate, 0, 0, nullptr, static_cast<float> (newSampleRate));
}

void Vst2Plugin::setBlockSize (int newBlockSize)
{
    blockSize = newBlockSize;
    dispatch (effSetBlockSize, 0, newBlockSize);
}

void Vst2Plugin::resume()
{
    dispatch (effMainsChanged, 0, 1);
    // With no effect nothing was sent, so the state stays not resumed.
    isResumed = effect != nullptr;
}

void Vst2Plugin::suspend()
{
    dispatch (effMainsChanged, 0, 0);
    isResumed = false;
}

bool Vst2Plugin::setSpeakerArrangement (int numIns, int numOuts)
{
    SpeakerArrangementBuffer in, out;

    // Both sides are checked before anything is sent: a count other than 1 or 2 returns false
    // without calling the plug-in.
    if (!fillArrangement (in, numIns) || !fillArrangement (out, numOuts))
        return false;

    // The input arrangement travels through value and the output arrangement through ptr.
    return dispatch (effSetSpeakerArrangement, 0, reinterpret_cast<intptr_t> (in.get()), out.get()) != 0;
}

void Vst2Plugin::processReplacing (float** inputs, float** outputs, int numSamples)
{
    if (effect == nullptr || numSamples <= 0)
        return;

    // Marks this thread as this instance's audio thread. hostCallback then answers it without the
    // registry lock and reports the realtime process level.
    processingInstance = this;

    if (effect->processReplacing != nullptr)
    {
        effect->processReplacing (effect, inputs, outputs, numSamples);
    }
    else if (effect->process != nullptr)
    {
        // The old entry accumulates into the outputs.
        for (int channel = 0; channel < effect->numOutputs; ++channel)
            std::fill (outputs[channel], outputs[channel] + numSamples, 0.0f);

        effect->process (effect, inputs, outputs, numSamples);
    }

    processingInstance = nullptr;
    // Advances by each block's length for audioMasterGetTime: after two 512-sample blocks it
    // reports samplePos 1024.
    samplePosition += numSamples;
}

void Vst2Plugin::process (const std::vector<std::vector<float>>& in, std::vector<std::vector<float>>& out, int processBlockSize)
{
    // The longest input channel sets the output length; shorter channels are padded with silence.
    size_t length = 0;

    for (const auto& channel : in)
        length = std::max (length, channel.size());

    const int ins = numInputs();
    const int outs = numOutputs();
    // Sized before the early return, so a closed effect or a non-positive block size yields zeroed
    // output of the input's length.
    out.assign (static_cast<size_t> (std::max (outs, 0)), std::vector<float> (length, 0.0f));

    if (effect == nullptr || processBlockSize <= 0)
        return;

    const auto blockLength = static_cast<size_t> (processBlockSize);
    // At least one channel per side, so the pointer arrays handed to the plug-in are never empty,
    // even for an effect with no inputs.
    std::vector<std::vector<float>> inBlock (static_cast<size_t> (std::max (ins, 1)), std::vector<float> (blockLength));
    std::vector<std::vector<float>> outBlock (static_cast<size_t> (std::max (outs, 1)), std::vector<float> (blockLength));
    std::vector<float*> inPointers, outPointers;

    for (auto& channel : inBlock)
        inPointers.push_back (channel.data());

    for (auto& channel : outBlock)
        outPointers.push_back (channel.data());

    // With 1000 samples and blocks of 512, the loop runs at start 0 for 512 samples and at start
    // 512 for the remaining 488.
    for (size_t start = 0; start < length; start += blockLength)
    {
        const size_t numSamples = std::min (blockLength, length - start);

        // Copied each block: some plug-ins write into their inputs.
        for (size_t channel = 0; channel < inBlock.size(); ++channel)
        {
            auto& block = inBlock[channel];
            std::fill (block.begin(), block.end(), 0.0f);

            if (channel < in.size() && start < in[channel].size())
            {
                // A short channel gives only what it has: 700 samples at start 512 copy 188, and
                // the rest of the block stays zero.
                const size_t available = std::min (numSamples, in[channel].size() - start);
                std::copy_n (in[channel].begin() + static_cast<std::ptrdiff_t> (start), available, block.begin());
            }
        }

        // Goes through processReplacing, which sets the audio-thread marker and advances
        // samplePosition.
        processReplacing (inPointers.data(), outPointers.data(), static_cast<int> (numSamples));

        // out has numOutputs() channels and outBlock has at least that many, so each output
        // channel receives the block's samples at its offset.
        for (size_t channel = 0; channel < out.size(); ++channel)
            std::copy_n (outBlock[channel].begin(), numSamples, out[channel].begin() + static_cast<std::ptrdiff_t> (start));
    }
}

// The string queries go through dispatchString, so a closed effect or a plug-in that writes
// nothing yields an empty string.
std::string Vst2Plugin::effectName() const
{
    return dispatchString (effGetEffectName);
}
std::string Vst2Plugin::vendorString() const
{
    return dispatchString (effGetVendorString);
}
std::string Vst2Plugin::productString() const
{
    return dispatchString (effGetProductString);
}
int Vst2Plugin::vendorVersion() const
{
    return static_cast<int> (dispatch (effGetVendorVersion));
}
// Read straight from the AEffect fields rather than dispatched; each of these field getters
// answers 0 once the effect is closed.
int Vst2Plugin::uniqueId() const
{
    return effect != nullptr ? effect->uniqueID : 0;
}
int Vst2Plugin::version() const
{
    return effect != nullptr ? effect->version : 0;
}
int Vst2Plugin::category() const
{
    return static_cast<int> (dispatch (effGetPlugCategory));
}
int Vst2Plugin::numInputs() const
{
    return effect != nullptr ? effect->numInputs : 0;
}
int Vst2Plugin::numOutputs() const
{
    return effect != nullptr ? effect->numOutputs : 0;
}
int Vst2Plugin::numPrograms() const
{
    return effect != nullptr ? effect->numPrograms : 0;
}
int Vst2Plugin::numParams() const
{
    return effect != nullptr ? effect->numParams : 0;
}
int Vst2Plugin::flags() const
{
    return effect != nullptr ? static_cast<int> (effect->flags) : 0;
}
int Vst2Plugin::vstVersion() const
{
    return static_cast<int> (dispatch (effGetVstVersion));
}

int Vst2Plugin::initialDelay() const
{
    // The plug-in rewrites the field (often from another thread) before it sends IOChanged.
    return effect != nullptr ? *static_cast<volatile int*> (&effect->initialDelay) : 0;
}

int Vst2Plugin::canDo (const std::string& what) const
{
    // effCanDo takes a mutable pointer, so the text is copied into a terminated buffer of its own.
    std::vector<char> text (what.begin(), what.end());
    text.push_back (0);
    return static_cast<int> (dispatch (effCanDo, 0, 0, text.data()));
}

int Vst2Plugin::tailSize() const
{
    // Asked first under the header's number; only an answer of 0 falls back to the classic opcode,
    // whose answer is returned as it is.
    const auto tail = dispatch (effGetTailSize);
    return static_cast<int> (tail != 0 ? tail : dispatch (classicEffGetTailSize));
}

std::string Vst2Plugin::programName() const
{
    auto name = dispatchString (effGetProgramName);

    // An empty current name falls back to the indexed name of the current program, but only when
    // the effect has programs.
    if (name.empty() && numPrograms() > 0)
        name = dispatchString (effGetProgramNameIndexed, static_cast<int> (dispatch (effGetProgram)));

    return name;
}

float Vst2Plugin::getParameter (int index) const
{
    // numParams() is 0 once the effect is closed, so every index fails the range test before
    // effect is dereferenced.
    if (index < 0 || index >= numParams() || effect->getParameter == nullptr)
        return 0.0f;

    return effect->getParameter (effect, index);
}

void Vst2Plugin::setParameter (int index, float normalisedValue)
{
    if (index >= 0 && index < numParams() && effect->setParameter != nullptr)
        effect->setParameter (effect, index, normalisedValue);
}

std::string Vst2Plugin::paramName (int index) const
{
    return dispatchString (effGetParamName, index);
}
std::string Vst2Plugin::paramLabel (int index) const
{
    return dispatchString (effGetParamLabel, index);
}
std::string Vst2Plugin::paramDisplay (int index) const
{
    return dispatchString (effGetParamDisplay, index);
}

int Vst2Plugin::setParameterFromText (int index, const std::string& text)
{
    char buffer[stringBufferSize]{};
    // Copies at most 255 bytes into a zeroed buffer, so the text is always terminated; longer text
    // is cut.
    std::strncpy (buffer, text.c_str(), stringBufferSize - 1);
    return static_cast<int> (dispatch (effString2Parameter, index, 0, buffer));
}

int Vst2Plugin::setParameterFromTextInPlace (int index, const char* text)
{
    // The caller's pointer goes to the plug-in unchanged; the const_cast only fits the ABI's void*
    // parameter.
    return static_cast<int> (dispatch (effString2Parameter, index, 0, const_cast<char*> (text)));
}

std::vector<char> Vst2Plugin::getChunk (bool isPreset) const
{
    void* data = nullptr;
    // The plug-in answers with the size and writes its own data pointer into data.
    const auto size = dispatch (effGetChunk, isPreset ? 1 : 0, 0, &data);

    if (size <= 0 || data == nullptr)
        return {};

    const auto* bytes = static_cast<const char*> (data);
    // Copied so the returned bytes do not depend on the plug-in keeping its buffer.
    return {bytes, bytes + size};
}

bool Vst2Plugin::setChunk (const void* data, size_t size, bool isPreset)
{
    // The size travels as an intptr_t but is capped at the int32 maximum; a size of 0 with a data
    // pointer is still sent.
    if (effect == nullptr || data == nullptr || size > static_cast<size_t> (std::numeric_limits<int32_t>::max()))
        return false;

    dispatch (effSetChunk, isPreset ? 1 : 0, static_cast<intptr_t> (size), const_cast<void*> (data));
    return true;
}

intptr_t Vst2Plugin::dispatch (int opcode, int index, intptr_t value, void* ptr, float opt) const
{
    // The wrappers rely on this: with no effect or no dispatcher the answer is 0 and nothing is
    // called.
    if (effect == nullptr || effect->dispatcher == nullptr)
        return 0;

    return effect->dispatcher (effect, opcode, index, value, ptr, opt);
}

intptr_t Vst2Plugin::dispatchRaw (int opcode, int index, intptr_t value, void* ptr, float opt) const
{
    // Still routed through dispatch, so a closed effect answers 0 instead of being called.
    return dispatch (opcode, index, value, ptr, opt);
}

void Vst2Plugin::processReplacingRaw (float** inputs, float** outputs, int numSamples)
{
    if (effect != nullptr && effect->processReplacing != nullptr)
        effect->processReplacing (effect, inputs, outputs, numSamples);
}

void Vst2Plugin::processDoubleReplacingRaw (double** inputs, double** outputs, int numSamples)
{
    if (effect != nullptr && effect->processDoubleReplacing != nullptr)
        effect->processDoubleReplacing (effect, inputs, outputs, numSamples);
}

void Vst2Plugin::setParameterRaw (int index, float value)
{
    if (effect != nullptr && effect->setParameter != nullptr)
        effect->setParameter (effect, index, value);
}

float Vst2Plugin::getParameterRaw (int index) const
{
    return effect != nullptr && effect->getParameter != nullptr ? effect->getParameter (effect, index) : 0.0f;
}

std::string Vst2Plugin::dispatchString (int opcode, int index) const
{
    // Zeroed and far larger than the ABI's limits: plug-ins often ignore those limits, or write nothing.
    char buffer[stringBufferSize]{};
    dispatch (opcode, index, 0, buffer);
    // Terminates the buffer even if the plug-in filled all 256 bytes.
    buffer[stringBufferSize - 1] = 0;
    return buffer;
}

void Vst2Plugin::setCallbackHook (CallbackHook* hook)
{
    // hostCallback holds the lock for the whole call, the hook's included.
    std::lock_guard<std::mutex> lock (registryMutex);
    callbackHook = hook;
}

void Vst2Plugin::recordOpcode (int opcode) noexcept
{
    if (opcode >= 0 && opcode < numCountedOpcodes)
    {
        ++opcodeCounts[opcode];
        return;
    }

    // Opcodes outside 0 to 63 are kept once each. Empty slots hold 0, which is counted above, so
    // they never match a stored opcode.
    for (auto& slot : otherOpcodes)
        if (slot.load() == opcode)
            return;

    // The counter keeps rising past the slot count: only the first 16 distinct opcodes are stored,
    // and later ones, never found in the slots, bump the counter again on each repeat.
    const int slot = numOtherOpcodes++;

    if (slot < maxOtherOpcodes)
        otherOpcodes[slot] = opcode;
}

std::vector<int> Vst2Plugin::receivedOpcodes() const
{
    std::vector<int> opcodes;

    // Counted opcodes come out ascending, followed by the stored others in arrival order.
    for (int opcode = 0; opcode < numCountedOpcodes; ++opcode)
        if (opcodeCounts[opcode].load() > 0)
            opcodes.push_back (opcode);

    // Capped at maxOtherOpcodes because the counter can exceed the number of slots.
    for (int slot = 0; slot < std::min (numOtherOpcodes.load(), maxOtherOpcodes); ++slot)
        opcodes.push_back (otherOpcodes[slot].load());

    return opcodes;
}

int Vst2Plugin::opcodeCount (int opcode) const noexcept
{
    // Answers 0 for opcodes outside the counted range, even if they were received.
    return opcode >= 0 && opcode < numCountedOpcodes ? opcodeCounts[opcode].load() : 0;
}

bool Vst2Plugin::isIoChangedOpcode (int opcode) noexcept
{
    return opcode == audioMasterIOChanged || opcode == classicAudioMasterIoChanged;
}

void Vst2Plugin::setOpcodeObserver (OpcodeObserver observer, void* context) noexcept
{
    // The context is stored before the observer, and hostCallback loads the observer first, so a
    // callback that sees the new observer also sees its context.
    opcodeObserverContext = context;
    opcodeObserver = observer;
}

namespace
{
// The caller holds registryMutex. A registered effect wins; an unknown or null fx falls back to
// the instance under construction, which is null outside loadThrough's entry call.
Vst2Plugin* findInstance (AEffect* fx, Vst2Plugin* beingConstructed)
{
    if (fx != nullptr)
    {
        const auto found = registry.find (fx);

        if (found != registry.end())
            return found->second;
    }

    return beingConstructed;
}
} // namespace

// Answers in three steps. It records the opcode and fetches the observer under the lock, then
// calls the observer with the lock released, then looks the instance up again and holds the lock
// while the hook or the switch answers.
intptr_t Vst2Plugin::hostCallback (AEffect* fx, int opcode, int index, intptr_t value, void* ptr, float opt)
{
    // The audio thread is answered without the registry lock, as a host answers its audio
    // thread without the locks its other threads share: otherwise a block would wait for another
    // thread's callbacks (automation from a restore, gesture records) and the timing checks
    // would blame the plug-in. The instance being processed cannot go during the call: audio
    // stops before an effect is closed.
    Vst2Plugin* const processing = processingInstance != nullptr && processingInstance->effect == fx ? processingInstance : nullptr;
    // For this thread's processing instance no lock is taken; otherwise the lock is taken and held
    // until the caller's unique_lock leaves scope.
    const auto lockAndFind = [&] (std::unique_lock<std::mutex>& lock)
    {
        if (processing != nullptr)
            return processing;

        lock.lock();
        return findInstance (fx, instanceBeingConstructed);
    };

    OpcodeObserver observer = nullptr;
    void* observerContext = nullptr;

    {
        std::unique_lock<std::mutex> lock (registryMutex, std::defer_lock);

        // An unknown effect records nothing and gets no observer, but it is still answered below
        // with a null instance.
        if (auto* instance = lockAndFind (lock))
        {
            instance->recordOpcode (opcode);
            observer = instance->opcodeObserver.load();
            observerContext = instance->opcodeObserverContext.load();
        }
    }

    // Outside the registry lock: an observer may block as a host's own handler would, while
    // other threads of the plug-in call back.
    if (observer != nullptr)
        observer (observerContext, opcode);

    // Held for the whole answer so an instance cannot be destroyed while another thread uses it.
    std::unique_lock<std::mutex> lock (registryMutex, std::defer_lock);
    // Looked up again because the first lock was released around the observer.
    Vst2Plugin* instance = lockAndFind (lock);

    // A hook that answers true bypasses every counter and answer below.
    if (auto* hook = instance != nullptr ? instance->callbackHook.load() : nullptr)
    {
        intptr_t result = 0;

        if (hook->handleCallback (opcode, index, value, ptr, opt, result))
            return result;
    }

    switch (opcode)
    {
        case audioMasterVersion:
            return kVstVersion;

        case audioMasterAutomate:
            // Only the latest index and value are kept, while numAutomates counts every call.
            if (instance != nullptr)
            {
                instance->lastAutomateIndex = index;
                instance->lastAutomateValue = opt;
                ++instance->numAutomates;
            }
            return 0;

        case audioMasterBeginEdit:
            if (instance != nullptr)
                ++instance->numBeginEdits;
            return 0;

        case audioMasterEndEdit:
            if (instance != nullptr)
                ++instance->numEndEdits;
            return 0;

        case audioMasterIOChanged:
        case classicAudioMasterIoChanged:
            // Counted under either opcode number and answered 1.
            if (instance != nullptr)
                ++instance->numIoChanged;
            return 1;

        case audioMasterGetTime:
        {
            if (instance == nullptr)
                return 0;

            // Read by the plug-in right after the call, on the calling thread.
            static thread_local VstTimeInfo timeInfo;
            // Reset on each request: only the sample rate and sample position are filled, and
            // every other field reads zero.
            timeInfo = {};
            timeInfo.sampleRate = instance->sampleRate;
            timeInfo.samplePos = static_cast<double> (instance->samplePosition.load());
            return reinterpret_cast<intptr_t> (&timeInfo);
        }

        case audioMasterGetSampleRate:
            // Truncated to an integer, so 44100.0 answers 44100.
            return instance != nullptr ? static_cast<intptr_t> (instance->sampleRate.load()) : 0;

        case audioMasterGetBlockSize:
            return instance != nullptr ? instance->blockSize.load() : 0;

        case audioMasterGetCurrentProcessLevel:
            // Realtime only when the calling thread is inside this instance's processReplacing.
            return processing != nullptr ? kVstProcessLevelRealtime : kVstProcessLevelUnknown;

        case audioMasterGetVendorString:
        case audioMasterGetProductString:
            return copyHostName (ptr);

        case audioMasterGetVendorVersion:
            return 1;

        case audioMasterCanDo:
        {
            if (ptr == nullptr)
                return 0;

            const std::string what (static_cast<const char*> (ptr));
            // Only these two capabilities are claimed; any other string answers 0.
            return what == "sendVstTimeInfo" || what == "acceptIOChanges" ? 1 : 0;
        }

        // Display updates and window resizing are answered 0 unless a hook handles them first.
        case audioMasterUpdateDisplay:
        case classicAudioMasterUpdateDisplay:
        case audioMasterSizeWindow:
        default:
            return 0;
    }
}
