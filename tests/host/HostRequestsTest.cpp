#include "HostFixture.h"

#include <atomic>
#include <mutex>

namespace
{
// The host opcodes of the classic VST2 interface run from 0 (automate) to 49; anything else is
// a number no host knows (the fst headers number the opcodes they leave open from 100000 up).
constexpr int firstUnknownHostOpcode = 50;
constexpr int ioChangedOpcode = 13;
constexpr int beginEditOpcode = 43;
constexpr int endEditOpcode = 44;

void runBlocks (Vst2Plugin& plugin, int numBlocks)
{
    Signal out;
    plugin.process (noiseSignal (2, 256 * numBlocks, 0.1f), out, 256);
}

} // namespace

using HostRequests = HostTest;

TEST_F (HostRequests, EveryRequestThePluginSendsIsAClassicVst2HostOpcode)
{
    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);
    runBlocks (*plugin, 8);

    // A parameter change, an oversampling switch (a latency change: "IO changed"), a restore
    // (gestures and automation of every parameter), and a parameter typed as text.
    plugin->setParameter (HostIndex::mix, 0.4f);
    runBlocks (*plugin, 4);
    plugin->setParameter (HostIndex::oversampling, oversamplingValue (2));
    runBlocks (*plugin, 4);
    EXPECT_TRUE (waitUntil ("the latency change to reach the host", [&]
                            { return plugin->opcodeCount (ioChangedOpcode) > 0; }));
    const int ioChangesBeforeRestore = plugin->opcodeCount (ioChangedOpcode);
    runBlocks (*plugin, 4);

    auto other = loadPlugin();
    ASSERT_NE (other, nullptr);
    other->setParameter (HostIndex::oversampling, oversamplingValue (1));
    const auto chunk = other->getChunk();
    plugin->setChunk (chunk.data(), chunk.size());
    plugin->setParameterFromText (HostIndex::input, "+3");
    runBlocks (*plugin, 8);
    // The restore changes the latency again; the opcodes sent with it are all in by then.
    EXPECT_TRUE (waitUntil ("the restore's latency change and gestures to reach the host", [&]
                            { return plugin->opcodeCount (ioChangedOpcode) > ioChangesBeforeRestore && plugin->opcodeCount (beginEditOpcode) > 0 && plugin->opcodeCount (endEditOpcode) > 0; }));

    EXPECT_GT (plugin->opcodeCount (ioChangedOpcode), 0) << "the latency changes reach the host as IO changed (13)";
    EXPECT_GT (plugin->opcodeCount (beginEditOpcode), 0);
    EXPECT_GT (plugin->opcodeCount (endEditOpcode), 0);

    for (const int opcode : plugin->receivedOpcodes())
        EXPECT_TRUE (opcode >= 0 && opcode < firstUnknownHostOpcode) << "opcode " << opcode;
}

TEST_F (HostRequests, AHostLockingItsEngineInItsIoChangedHandlerNeverDeadlocksItsResumingThread)
{
    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);

    // The host's engine lock: its "IO changed" handler takes it (on the plug-in's message
    // thread), and its UI thread holds it while it suspends and resumes the plug-in.
    struct Host
    {
        std::mutex engineLock;
        std::atomic<int> ioChanges{0};
        std::atomic<int> timeouts{0};
        std::atomic<int> handled{0};
    } host;

    plugin->setOpcodeObserver ([] (void* context, int opcode)
                               {
        auto& h = *static_cast<Host*> (context);

        if (opcode != ioChangedOpcode)
            return;

        ++h.ioChanges;

        // A real host would wait for good; the timeout only keeps a deadlock from hanging the test.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (waitDeadlineMs);

        while (!h.engineLock.try_lock())
        {
            if (std::chrono::steady_clock::now() > deadline)
            {
                ++h.timeouts;
                ++h.handled;
                return;
            }

            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }

        h.engineLock.unlock();
        ++h.handled; },
                               &host);

    for (int round = 0; round < 6; ++round)
    {
        // A latency change while audio runs: the plug-in tells the host from its message thread.
        const int ioChangesBefore = host.ioChanges.load();
        plugin->setParameter (HostIndex::oversampling, oversamplingValue (1 + round % 3));
        runBlocks (*plugin, 2);

        std::unique_lock<std::mutex> engine (host.engineLock);
        // The message thread gets there first: its handler counts the notice, then takes the lock.
        EXPECT_TRUE (waitUntil ("the latency notice to reach the host's handler", [&]
                                { return host.ioChanges.load() > ioChangesBefore; }));
        plugin->suspend();
        plugin->resume();
        engine.unlock();

        runBlocks (*plugin, 2);
        EXPECT_TRUE (waitUntil ("the host's handler to return", [&]
                                { return host.handled.load() == host.ioChanges.load(); }));
    }

    EXPECT_GT (host.ioChanges.load(), 0);
    EXPECT_EQ (host.timeouts.load(), 0) << "the plug-in held a lock of its own while the host's handler waited";

    plugin->setOpcodeObserver (nullptr, nullptr);
}
