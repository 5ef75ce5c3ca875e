#include "HostFixture.h"
#include "HostThreads.h"
#include "Vst2Abi.h"

#include <linux/futex.h>
#include <sched.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

// A host call that meets a block in flight on another thread waits for it: it goes on as soon
// as the block ends, and once it has waited it reaches only the effect it was made for, never
// one that another thread closed meanwhile, nor the new effect that took the closed one's place.

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

bool sounds (Vst2Plugin& plugin)
{
    Signal out;
    plugin.process (sineSignal (2, 4800, 440.0, sampleRate, 0.5f), out, blockSize);
    return allClean (out) && rms (out[0], 2400, 2400) > 0.01 && rms (out[1], 2400, 2400) > 0.01;
}

intptr_t suspendRaw (Vst2Plugin& plugin)
{
    return plugin.dispatchRaw (effMainsChanged, 0, 0, nullptr, 0.0f);
}

/** Whatever the thread waits for in the kernel: "<syscall number> <first argument> ...", from /proc. */
std::string kernelWait (pid_t tid)
{
    std::ifstream file ("/proc/self/task/" + std::to_string (tid) + "/syscall");
    std::string text;
    std::getline (file, text);
    return text;
}

/** The address a thread asleep in a futex wait sleeps on, or 0 when it sleeps on nothing else. */
uintptr_t futexAddress (pid_t tid)
{
    std::istringstream fields (kernelWait (tid));
    long number = -1;
    std::string address;
    fields >> number >> address;
    return number == SYS_futex ? (uintptr_t) std::stoull (address, nullptr, 16) : 0;
}

/** Holds one thread inside a signal handler, wherever it was, until letGo(): a host thread that
    the scheduler left behind at a point the test chose. A wait in the kernel that the signal
    interrupts returns early, as any signal may make it. One thread at a time. */
class ThreadHeldBySignal
{
public:
    explicit ThreadHeldBySignal (pid_t tid)
    {
        static const bool isInstalled = []
        {
            struct sigaction action
            {
            };
            action.sa_handler = &ThreadHeldBySignal::hold;
            sigemptyset (&action.sa_mask);
            // Not restarted: the interrupted wait returns EINTR, as after any host's signal.
            return sigaction (holdSignal(), &action, nullptr) == 0;
        }();
        EXPECT_TRUE (isInstalled);
        isLetGo = 0;
        isHeld = false;
        syscall (SYS_tgkill, getpid(), tid, holdSignal());
    }

    ~ThreadHeldBySignal()
    {
        letGo();
        // The handler stays installed: a signal still on its way finds the thread let go.
        EXPECT_TRUE (waitUntil ("the held thread to leave the signal handler", []
                                { return !isHeld.load(); }));
    }

    ThreadHeldBySignal (const ThreadHeldBySignal&) = delete;
    ThreadHeldBySignal& operator= (const ThreadHeldBySignal&) = delete;

    testing::AssertionResult waitUntilHeld()
    {
        return waitUntil ("the thread to be held in the signal handler", []
                          { return isHeld.load(); });
    }

    void letGo()
    {
        isLetGo = 1;
        syscall (SYS_futex, reinterpret_cast<int*> (&isLetGo), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
    }

private:
    static int holdSignal() { return SIGRTMIN + 1; }

    static void hold (int)
    {
        const int savedErrno = errno;
        isHeld = true;

        while (isLetGo.load() == 0)
            syscall (SYS_futex, reinterpret_cast<int*> (&isLetGo), FUTEX_WAIT_PRIVATE, 0, nullptr, nullptr, 0);

        isHeld = false;
        errno = savedErrno;
    }

    static_assert (sizeof (std::atomic<int>) == sizeof (int) && std::atomic<int>::is_always_lock_free, "waited on as a futex word");
    static inline std::atomic<int> isLetGo{0};
    static inline std::atomic<bool> isHeld{false};
};

/** Once the call's thread sleeps waiting for the effect, holds it in the signal handler, as a
    thread the scheduler leaves behind; null (and a failure) when it never slept or returned. */
std::unique_ptr<ThreadHeldBySignal> holdOnceAsleep (CallOnAnotherThread& call)
{
    if (!waitUntil ("the call to sleep", [&]
                    { return call.hasReturned || isAsleep (call.tid); }) ||
        call.hasReturned)
    {
        ADD_FAILURE() << "the call did not wait for the block in flight";
        return nullptr;
    }

    auto held = std::make_unique<ThreadHeldBySignal> (call.tid);
    return held->waitUntilHeld() ? std::move (held) : nullptr;
}

/** Runs the calling thread on one CPU under the policy (SCHED_OTHER: the thread's own). Whether
    the kernel allowed it; a real-time policy needs the privilege to raise it. */
bool runOn (int cpu, int policy)
{
    cpu_set_t set;
    CPU_ZERO (&set);
    CPU_SET (cpu, &set);
    sched_param parameters{};
    parameters.sched_priority = policy == SCHED_FIFO ? 1 : 0;
    return sched_setaffinity (0, sizeof (set), &set) == 0 && (policy == SCHED_OTHER || sched_setscheduler (0, policy, &parameters) == 0);
}

int firstAllowedCpu()
{
    cpu_set_t set;
    CPU_ZERO (&set);

    if (sched_getaffinity (0, sizeof (set), &set) == 0)
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET (cpu, &set))
                return cpu;

    return 0;
}
} // namespace

using HostCallWait = HostTest;

TEST_F (HostCallWait, ACallAsleepForABlockInFlightReturnsAsSoonAsTheBlockEnds)
{
    // The suspend goes to sleep on the block held in the plug-in's time request, and the block is
    // let go at once. Woken by the block's end, the suspend returns within a fraction of a
    // millisecond; left to its own timeout it would sleep out most of its 50 ms sleep. The best of
    // a few rounds stays far below that sleep even on a loaded machine under the sanitizers.
    constexpr double wellBelowOneSleepMs = 20.0;
    constexpr int maxRounds = 8;
    auto plugin = loadPlugin (sampleRate, blockSize);
    ASSERT_NE (plugin, nullptr);
    ASSERT_TRUE (sounds (*plugin));
    double bestMs = 1.0e9;

    for (int round = 0; round < maxRounds && bestMs >= wellBelowOneSleepMs; ++round)
    {
        SCOPED_TRACE (testing::Message() << "round " << round);

        if (round > 0)
            plugin->resume(); // suspended by the round before

        // One piece: once let go, the block ends within its one piece.
        HeldBlock block (*plugin, blockSize);
        ASSERT_TRUE (block.waitUntilHeld());
        std::atomic<std::chrono::steady_clock::time_point> returnedAt{};
        CallOnAnotherThread suspend ([&]
                                     {
                                         const auto answer = suspendRaw (*plugin);
                                         returnedAt = std::chrono::steady_clock::now();
                                         return answer; });
        ASSERT_TRUE (waitUntil ("the suspend to sleep", [&]
                                { return suspend.hasReturned || isAsleep (suspend.tid); }));
        ASSERT_FALSE (suspend.hasReturned) << "returned while the block was held";

        const auto releasedAt = std::chrono::steady_clock::now();
        block.release();
        suspend.join();
        EXPECT_TRUE (allClean (block.join()));
        bestMs = std::min (bestMs, std::chrono::duration<double, std::milli> (returnedAt.load() - releasedAt).count());
    }

    EXPECT_LT (bestMs, wellBelowOneSleepMs) << "ms from the block's let-go to the suspend's return, best of the rounds";
    // The last suspend took effect.
    Signal out;
    plugin->process (sineSignal (2, blockSize, 440.0, sampleRate, 0.5f), out, blockSize);
    EXPECT_EQ (rms (out[0], 0, blockSize), 0.0);
}

TEST_F (HostCallWait, ASuspendThatWaitedForAnEffectClosedMeanwhileLeavesTheNewEffectInItsPlaceSounding)
{
    // The suspend waits for a held block, and is held in a signal handler while the block ends,
    // the effect is closed and a new effect of the same load takes its place in the plug-in. Only
    // then does the suspend go on: it was made for the closed effect and must not silence the new
    // one. The fault shows only when the new effect also has the closed one's address, which the
    // allocator often hands out again: each round opens a few new effects, and the rounds go on
    // until one of them got it.
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer holds freed memory back, so no new effect gets a closed one's address";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    GTEST_SKIP() << "AddressSanitizer holds freed memory back, so no new effect gets a closed one's address";
#endif
#endif
    constexpr int maxRounds = 20;
    constexpr int opensPerRound = 3;
    bool hasReusedTheAddress = false;

    for (int round = 0; round < maxRounds && !hasReusedTheAddress; ++round)
    {
        SCOPED_TRACE (testing::Message() << "round " << round);
        auto closed = loadPlugin (sampleRate, blockSize);
        ASSERT_NE (closed, nullptr);
        ASSERT_TRUE (sounds (*closed));
        const auto* address = closed->effectAddress();

        HeldBlock block (*closed, blockSize);
        ASSERT_TRUE (block.waitUntilHeld());
        CallOnAnotherThread suspend ([&]
                                     { return suspendRaw (*closed); });
        auto held = holdOnceAsleep (suspend);
        ASSERT_NE (held, nullptr);

        block.release();
        EXPECT_TRUE (allClean (block.join()));
        closed->close (false);

        std::unique_ptr<Vst2Plugin> successor;

        for (int open = 0; open < opensPerRound && successor == nullptr; ++open)
        {
            auto candidate = openPlugin (sampleRate, blockSize);
            ASSERT_NE (candidate, nullptr);

            if (candidate->effectAddress() == address)
                successor = std::move (candidate);
        }

        if (successor != nullptr)
            successor->resume();

        held.reset();
        suspend.join();
        EXPECT_EQ (suspend.answer, 0) << "the suspend reached an effect after the one it was made for had closed";

        if (successor != nullptr)
        {
            hasReusedTheAddress = true;
            EXPECT_TRUE (sounds (*successor)) << "the suspend made for the closed effect silenced the new one at its address";
        }
    }

    EXPECT_TRUE (hasReusedTheAddress) << "no new effect got a closed one's address in " << maxRounds << " rounds";
}

TEST_F (HostCallWait, ACallThatWaitedWhileAnotherThreadClosedTheEffectIsRefusedRightAfterTheClose)
{
    // A suspend waits for a held block, and a close waits too. The suspend is held in a signal
    // handler while the block ends and the close takes the effect; it is let go once the close
    // sleeps inside the client's own close (not on the effect's wait), so that the suspend waits
    // for the close. The two share one CPU, the suspend at a real-time policy where the test may
    // raise it (else the close at the idle policy, which a busy machine can starve): the close's
    // end wakes the suspend, which preempts the close at once, before it has finished. The suspend must
    // then find the effect closed and reach nothing of it (under AddressSanitizer a call that
    // reaches the freed effect is a use after free). The close's steps cannot be held from
    // outside; the scheduler puts the suspend there, and a few rounds make sure of it.
    constexpr int rounds = 6;
    const int cpu = firstAllowedCpu();
    int roundsWithTheSuspendWaitingForTheClose = 0;

    for (int round = 0; round < rounds; ++round)
    {
        SCOPED_TRACE (testing::Message() << "round " << round);
        auto plugin = loadPlugin (sampleRate, blockSize);
        ASSERT_NE (plugin, nullptr);

        HeldBlock block (*plugin, blockSize);
        ASSERT_TRUE (block.waitUntilHeld());
        std::atomic<bool> isSuspendRealtime{false};
        CallOnAnotherThread suspend ([&]
                                     {
                                         isSuspendRealtime = runOn (cpu, SCHED_FIFO);
                                         return suspendRaw (*plugin); });
        ASSERT_TRUE (waitUntil ("the suspend to sleep", [&]
                                { return suspend.hasReturned || isAsleep (suspend.tid); }));
        ASSERT_FALSE (suspend.hasReturned);
        const uintptr_t gateAddress = futexAddress (suspend.tid);
        ASSERT_NE (gateAddress, 0u) << "the suspend sleeps in " << kernelWait (suspend.tid);
        auto held = std::make_unique<ThreadHeldBySignal> (suspend.tid);
        ASSERT_TRUE (held->waitUntilHeld());

        CallOnAnotherThread close ([&]
                                   {
                                       runOn (cpu, isSuspendRealtime ? SCHED_OTHER : SCHED_IDLE);
                                       plugin->close (false);
                                       return intptr_t (0); });
        ASSERT_TRUE (waitUntil ("the close to sleep", [&]
                                { return close.hasReturned || isAsleep (close.tid); }));

        block.release();
        EXPECT_TRUE (allClean (block.join()));
        EXPECT_TRUE (waitUntil ("the close to sleep inside the client's close, or to return", [&]
                                { return close.hasReturned || (isAsleep (close.tid) && futexAddress (close.tid) != gateAddress); }));

        if (!close.hasReturned)
            ++roundsWithTheSuspendWaitingForTheClose;

        held.reset();
        close.join();
        suspend.join();
        EXPECT_EQ (suspend.answer, 0);
    }

    // A close that never sleeps inside the client would leave the suspend nothing to wait for.
    EXPECT_GT (roundsWithTheSuspendWaitingForTheClose, 0) << "the close returned before the suspend was let go in every round";
}

TEST_F (HostCallWait, BlocksGiveWayToAWaitingCallOnlyOnceTwoHaveTakenTheEffectSinceItBeganToWait)
{
    // A suspend meets a block in flight and sleeps, and is then held, as a thread the scheduler
    // leaves behind, while the block ends. A call that merely waits for its turn costs no block:
    // the next two blocks sound. From the third on they give way to it (silence), so that blocks
    // back to back cannot keep it out; once it goes on, it takes effect.
    auto plugin = loadPlugin (sampleRate, blockSize);
    ASSERT_NE (plugin, nullptr);
    ASSERT_TRUE (sounds (*plugin));

    HeldBlock block (*plugin, blockSize);
    ASSERT_TRUE (block.waitUntilHeld());
    CallOnAnotherThread suspend ([&]
                                 { return suspendRaw (*plugin); });
    auto held = holdOnceAsleep (suspend);
    ASSERT_NE (held, nullptr);
    block.release();
    EXPECT_GT (rms (block.join()[0], 0, blockSize), 0.01);

    const auto input = sineSignal (2, blockSize, 440.0, sampleRate, 0.5f);
    std::vector<bool> sounded;

    for (int k = 0; k < 4; ++k)
    {
        Signal out;
        plugin->process (input, out, blockSize);
        sounded.push_back (rms (out[0], 0, blockSize) > 0.01);
    }

    EXPECT_EQ (sounded, (std::vector<bool>{true, true, false, false}));

    held.reset();
    suspend.join();
    EXPECT_EQ (suspend.answer, 0);
    Signal out;
    plugin->process (input, out, blockSize);
    EXPECT_EQ (rms (out[0], 0, blockSize), 0.0) << "suspended";
}
