#include "../news/LoopbackNewsServer.h"
#include "../support/ScopedEnvironment.h"
#include "HostFixture.h"

#include <fstream>
#include <functional>

namespace
{
using Behaviour = LoopbackNewsServer::Behaviour;

/** Whether condition holds within the shared deadline. */
bool waitUntil (const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (waitDeadlineMs);

    while (!condition())
    {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;

        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }

    return true;
}
} // namespace

/** A data folder with the news download on: the plug-in's https request goes to a loopback
    proxy (libcurl's https_proxy), which plays the stalled or slow network. */
class NewsShutdown : public ::testing::Test
{
protected:
    TempDataFolder dataFolder{TempDataFolder::Contents::empty};
    // Nothing but the loopback proxy is contacted.
    ScopedEnvironment noProxy{"no_proxy", nullptr};
    ScopedEnvironment noProxyUpper{"NO_PROXY", nullptr};
    ScopedEnvironment allProxy{"all_proxy", nullptr};
    ScopedEnvironment allProxyUpper{"ALL_PROXY", nullptr};

    void turnTheNewsOff() const
    {
        const auto settings = dataFolder.get() / "Zembrot" / "Settings";
        std::filesystem::create_directories (settings);
        std::ofstream (settings / "Zembrot.zbs") << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                                    "<ZEMBROT_GLOBAL_SETTINGS ZB-pn1=\"0\"/>\n";
    }
};

TEST_F (NewsShutdown, EffCloseAndUnloadDuringAStalledOrSlowDownloadReturnPromptlyAndTheLibraryLoadsAgain)
{
    struct Case
    {
        const char* name;
        LoopbackNewsServer::Reply reply;
    };
    const Case cases[] = {
        {"a proxy that accepts and never answers", {200, "", Behaviour::stallBeforeReply}},
        // The tunnel opens, then the TLS handshake gets no answer.
        {"a TLS handshake that is never answered", {200, "", Behaviour::stallInBody}},
        {"a proxy that answers one byte a second", {200, "", Behaviour::oneBytePerSecond}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        LoopbackNewsServer proxy ({c.reply});
        ASSERT_NE (proxy.port(), 0);
        const auto proxyAddress = "http://127.0.0.1:" + std::to_string (proxy.port());
        const ScopedEnvironment httpsProxy ("https_proxy", proxyAddress.c_str());
        const ScopedEnvironment httpsProxyUpper ("HTTPS_PROXY", proxyAddress.c_str());

        const auto constructed = std::chrono::steady_clock::now();
        auto plugin = loadPlugin();
        ASSERT_NE (plugin, nullptr);
        ASSERT_TRUE (waitUntil ([&]
                                { return !proxy.requests().empty(); }))
            << "the download never reached the proxy";

        // Kept on purpose: the instance lives 1.5 s, as a host that removes it soon after adding
        // it, so that the transfer sits in its long wait for the network.
        std::this_thread::sleep_until (constructed + std::chrono::milliseconds (1500));

        const auto start = std::chrono::steady_clock::now();
        plugin.reset(); // effClose, then dlclose
        const auto took = std::chrono::steady_clock::now() - start;

        // Far below libcurl's 10 s connection time-out, which ended the wait before.
        EXPECT_LT (std::chrono::duration_cast<std::chrono::milliseconds> (took).count(), 2000) << "milliseconds";
        EXPECT_EQ (proxy.requests().front().method, "CONNECT");

        // A new instance of the library, loaded again, works.
        turnTheNewsOff();
        auto again = loadPlugin();
        ASSERT_NE (again, nullptr);
        Signal out;
        again->process (sineSignal (2, 4800, 1000.0, 48000.0, 0.5f), out, 256);
        EXPECT_TRUE (allClean (out));
        EXPECT_GT (rms (out[0], 2400, 2400), 0.01);
        again.reset();
        std::filesystem::remove_all (dataFolder.get() / "Zembrot");
    }
}
