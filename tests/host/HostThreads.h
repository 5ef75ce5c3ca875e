#pragma once

#include "HostFixture.h"
#include "Vst2Abi.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>

// The threads of a host that calls the plug-in from its interface thread while its audio thread
// is inside a block: a block held in the plug-in's time request, and a call on a thread of its own.

/** This thread's kernel id, for its state in /proc. */
inline pid_t threadId()
{
    return (pid_t) syscall (SYS_gettid);
}

/** Whether the thread sleeps in the kernel (state S) rather than runs or waits to run. */
inline bool isAsleep (pid_t tid)
{
    // Read with stdio: a thread that has just ended makes the read fail, which iostreams throw.
    const auto path = "/proc/self/task/" + std::to_string (tid) + "/stat";
    std::FILE* stat = std::fopen (path.c_str(), "r");

    if (stat == nullptr)
        return false;

    char buffer[512]{};
    const size_t length = std::fread (buffer, 1, sizeof (buffer) - 1, stat);
    std::fclose (stat);
    const std::string text (buffer, length);
    const auto end = text.rfind (')');
    return end != std::string::npos && end + 2 < text.size() && text[end + 2] == 'S';
}

/** One block of a sine on an audio thread of its own, held inside the plug-in's time request
    (which JUCE's client makes once per piece of a block) until release(), or, with a host lock,
    for as long as the lock is held elsewhere: as a host whose callback takes its own lock. */
class HeldBlock
{
public:
    HeldBlock (Vst2Plugin& p, int numSamples, std::mutex* hostLock = nullptr)
        : plugin (p), lock (hostLock), input (sineSignal (2, numSamples, 440.0, 48000.0, 0.5f)), out (input)
    {
        plugin.setOpcodeObserver (&HeldBlock::observe, this);
        audio = std::thread ([this]
                             {
                                 audioThread = threadId();
                                 float* ins[] = {input[0].data(), input[1].data()};
                                 float* outs[] = {out[0].data(), out[1].data()};
                                 plugin.processReplacing (ins, outs, (int) input[0].size());
                                 hasEnded = true; });
    }

    ~HeldBlock()
    {
        release();
        join();
    }

    HeldBlock (const HeldBlock&) = delete;
    HeldBlock& operator= (const HeldBlock&) = delete;

    testing::AssertionResult waitUntilHeld()
    {
        return waitUntil ("the block to ask for the time", [this]
                          { return isHeld.load(); });
    }

    void release()
    {
        {
            const std::lock_guard<std::mutex> guard (releaseLock);
            isReleased = true;
        }
        released.notify_all();
    }

    /** Waits for the block to end; the output, once it has. */
    const Signal& join()
    {
        if (audio.joinable())
            audio.join();

        plugin.setOpcodeObserver (nullptr, nullptr);
        return out;
    }

    std::atomic<bool> hasEnded{false};

private:
    static void observe (void* context, int opcode)
    {
        auto& self = *static_cast<HeldBlock*> (context);

        if (opcode != audioMasterGetTime || threadId() != self.audioThread || self.isHeld.exchange (true))
            return;

        if (self.lock != nullptr)
        {
            const std::lock_guard<std::mutex> hold (*self.lock);
            return;
        }

        std::unique_lock<std::mutex> guard (self.releaseLock);
        self.released.wait (guard, [&self]
                            { return self.isReleased; });
    }

    Vst2Plugin& plugin;
    std::mutex* lock;
    Signal input, out;
    std::atomic<pid_t> audioThread{0};
    std::atomic<bool> isHeld{false};
    std::mutex releaseLock;
    std::condition_variable released;
    bool isReleased = false;
    std::thread audio;
};

/** One host call on a thread of its own, as a host's interface thread makes it. */
class CallOnAnotherThread
{
public:
    explicit CallOnAnotherThread (std::function<intptr_t()> call)
        : thread ([this, call]
                  {
                      tid = threadId();
                      answer = call();
                      hasReturned = true; })
    {
        while (tid == 0)
            std::this_thread::yield();
    }

    ~CallOnAnotherThread() { join(); }

    CallOnAnotherThread (const CallOnAnotherThread&) = delete;
    CallOnAnotherThread& operator= (const CallOnAnotherThread&) = delete;

    void join()
    {
        if (thread.joinable())
            thread.join();
    }

    std::atomic<pid_t> tid{0};
    std::atomic<bool> hasReturned{false};
    std::atomic<intptr_t> answer{-1};

private:
    std::thread thread;
};
