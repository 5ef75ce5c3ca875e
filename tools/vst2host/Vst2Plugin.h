#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The fst header names the struct itself AEffect, so the type can be declared here without
// pulling the VST2 enums into every file that uses the host.
struct AEffect;

/** One loaded VST2 effect, spoken to through the raw VST2 ABI.

    Load with load(), then open(), setSampleRate(), setBlockSize(), resume() and process.
    The object owns the shared-object handle and the effect: the destructor closes the effect and
    releases the handle, so several instances of one .so may live side by side.
    Call everything from one thread (the "host" thread), except that, as hosts do, processReplacing
    may run on an audio thread while getParameter, setParameter and setChunk come from other threads.
    The plug-in may call back from any thread, and the counters it updates are atomics readable from
    any thread.
*/
class Vst2Plugin
{
public:
    /** dlopens soPath, calls its entry point with this host's callback and checks the magic.
        Returns nullptr and fills error when anything fails. */
    static std::unique_ptr<Vst2Plugin> load (const std::string& soPath, std::string& error);
    /** load() through the entry point of that name only ("VSTPluginMain" or "main"). */
    static std::unique_ptr<Vst2Plugin> loadThrough (const std::string& soPath, const char* entryName, std::string& error);

    ~Vst2Plugin();

    Vst2Plugin (const Vst2Plugin&) = delete;
    Vst2Plugin& operator= (const Vst2Plugin&) = delete;

    void open();
    /** Sends effClose once, after a suspend when resumed (or without one, as some hosts close);
        safe to call again and called by the destructor. */
    void close (bool suspendsFirst = true);

    void setSampleRate (double newSampleRate);
    void setBlockSize (int newBlockSize);
    void resume();
    void suspend();
    /** Offers a mono (1) or stereo (2) layout per side; returns whether the plug-in accepted it. */
    bool setSpeakerArrangement (int numIns, int numOuts);

    /** Calls the plug-in's processReplacing (or the accumulating process on zeroed outputs). */
    void processReplacing (float** inputs, float** outputs, int numSamples);

    /** Runs whole signals through processReplacing in blocks of blockSize samples.
        Missing input channels are fed silence; out is resized to numOutputs() x input length. */
    void process (const std::vector<std::vector<float>>& in, std::vector<std::vector<float>>& out, int blockSize);

    std::string effectName() const;
    std::string vendorString() const;
    std::string productString() const;
    int vendorVersion() const;
    int uniqueId() const;
    int version() const;
    int category() const;
    int numInputs() const;
    int numOutputs() const;
    int numPrograms() const;
    int numParams() const;
    int flags() const;
    int initialDelay() const;
    int canDo (const std::string& what) const;
    int tailSize() const;
    std::string programName() const;
    int vstVersion() const;

    float getParameter (int index) const;
    void setParameter (int index, float normalisedValue);
    std::string paramName (int index) const;
    std::string paramLabel (int index) const;
    std::string paramDisplay (int index) const;
    /** effString2Parameter; returns the plug-in's answer (non-zero when it took the text). */
    int setParameterFromText (int index, const std::string& text);
    /** effString2Parameter with the text in the caller's own buffer, whatever its length (the call
        above hands over at most 255 bytes, as most hosts do). */
    int setParameterFromTextInPlace (int index, const char* text);

    /** A copy of the plug-in's bank (or program) chunk; empty when it has none. */
    std::vector<char> getChunk (bool isPreset = false) const;
    /** Hands the bytes to effSetChunk; size may be 0. False only when nothing could be sent (closed,
        no data pointer, too large): plug-ins commonly answer 0 even when they accepted the data. */
    bool setChunk (const void* data, size_t size, bool isPreset = false);

    int automateCount() const noexcept { return numAutomates.load(); }
    int lastAutomatedIndex() const noexcept { return lastAutomateIndex.load(); }
    float lastAutomatedValue() const noexcept { return lastAutomateValue.load(); }
    int ioChangedCount() const noexcept { return numIoChanged.load(); }
    int beginEditCount() const noexcept { return numBeginEdits.load(); }
    int endEditCount() const noexcept { return numEndEdits.load(); }

    /** The editor's opcodes (Vst2PluginEditor.cpp), used by EditorSession; host thread only. */
    bool hasEditor() const;
    /** effEditGetRect: false when the plug-in gives no rectangle. */
    bool editorRect (int& width, int& height) const;
    /** effEditOpen with the X11 window to embed the editor in. */
    void openEditor (unsigned long windowId);
    void idleEditor();
    void closeEditor();

    /** The plug-in's dispatcher, processReplacing, processDoubleReplacing, setParameter and
        getParameter as they are, with whatever arguments (NULL pointers, negative counts, indices
        out of range): for checks of calls outside the VST2 rules. Nothing is checked or tracked. */
    intptr_t dispatchRaw (int opcode, int index, intptr_t value, void* ptr, float opt) const;
    void processReplacingRaw (float** inputs, float** outputs, int numSamples);
    void processDoubleReplacingRaw (double** inputs, double** outputs, int numSamples);
    void setParameterRaw (int index, float value);
    float getParameterRaw (int index) const;

    /** The effect the entry point handed out, as an address only (several instances of one load
        may be handed the same memory in turn); nullptr once closed. */
    const AEffect* effectAddress() const noexcept { return effect; }

    /** Sees the plug-in's callbacks before this host answers them (an editor session hooks in here). */
    class CallbackHook
    {
    public:
        virtual ~CallbackHook() = default;
        /** Called on whatever thread the plug-in calls from, under the host's instance lock: it must
            not call into the plug-in. Return true to answer the call with `result`, which skips the
            host's own handling. */
        virtual bool handleCallback (int opcode, int index, intptr_t value, void* ptr, float opt, intptr_t& result) = 0;
    };

    /** Installs or (with nullptr) removes the hook. Once this returns, no call is inside the old hook. */
    void setCallbackHook (CallbackHook* hook);

    /** Every distinct host opcode the plug-in has sent this instance so far, ascending (opcodes
        outside 0 .. 63 after the others, at most maxOtherOpcodes of them). */
    std::vector<int> receivedOpcodes() const;
    /** How often the plug-in sent opcode (0 .. 63). */
    int opcodeCount (int opcode) const noexcept;

    /** Called for every host opcode this instance receives, on the plug-in's calling thread,
        before it is answered and without any lock of the host held (so it may block). */
    using OpcodeObserver = void (*) (void* context, int opcode);
    /** The "IO changed" request, by its 2.4 number or the older one. */
    static bool isIoChangedOpcode (int opcode) noexcept;
    void setOpcodeObserver (OpcodeObserver observer, void* context) noexcept;

private:
    Vst2Plugin() = default;

    static intptr_t hostCallback (AEffect* effect, int opcode, int index, intptr_t value, void* ptr, float opt);
    intptr_t dispatch (int opcode, int index = 0, intptr_t value = 0, void* ptr = nullptr, float opt = 0.0f) const;
    std::string dispatchString (int opcode, int index = 0) const;

    void* libraryHandle = nullptr;
    AEffect* effect = nullptr;
    bool isResumed = false;

    std::atomic<double> sampleRate{44100.0};
    std::atomic<int> blockSize{512};
    std::atomic<int64_t> samplePosition{0};

    std::atomic<int> numAutomates{0};
    std::atomic<int> lastAutomateIndex{-1};
    std::atomic<float> lastAutomateValue{0.0f};
    std::atomic<int> numIoChanged{0};
    std::atomic<int> numBeginEdits{0};
    std::atomic<int> numEndEdits{0};

    std::atomic<CallbackHook*> callbackHook{nullptr};

    // Recorded without allocation: the plug-in calls back from its audio thread too.
    static constexpr int numCountedOpcodes = 64;
    static constexpr int maxOtherOpcodes = 16;
    std::atomic<int> opcodeCounts[numCountedOpcodes]{};
    std::atomic<int> otherOpcodes[maxOtherOpcodes]{};
    std::atomic<int> numOtherOpcodes{0};
    std::atomic<OpcodeObserver> opcodeObserver{nullptr};
    std::atomic<void*> opcodeObserverContext{nullptr};

    void recordOpcode (int opcode) noexcept;
};
