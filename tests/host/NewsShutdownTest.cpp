#include "../news/LoopbackNewsServer.h"
#include "../support/ScopedEnvironment.h"
#include "HostFixture.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

namespace
{
using Behaviour = LoopbackNewsServer::Behaviour;

/** How long the plug-in's libcurl waits on a connection, a proxy or a transfer that makes no
    progress before it gives up (PluginNotifications::defaultTimeoutMs): the stall that a close
    must not wait for. */
constexpr int stallGiveUpMs = 10000;

/** How long the host keeps an instance before it closes it during a stalled download. */
constexpr int instanceLifetimeMs = 1500;

/** A close that waits for the stall returns only once libcurl gives up, at least
    stallGiveUpMs - instanceLifetimeMs (8.5 s) after the close began. Half of that leaves a close
    that does not wait room to be slow (under the sanitizers beside a build on every core one took
    2.3 s), and still fails every close that waits. */
constexpr int closeBoundMs = (stallGiveUpMs - instanceLifetimeMs) / 2;

/** Set in the child that the silent-name-server case runs in; the test body then runs the case. */
constexpr const char* nameServerChildVariable = "QUAVEL_SILENT_NAME_SERVER_CHILD";

/** The proxy's host name, which the hosts file does not hold: the child's name service asks the
    silent server about it. */
constexpr const char* proxyHostName = "news-proxy.invalid";

/** A name server on 127.0.0.1:53 that reads every query and never answers. */
class SilentNameServer
{
public:
    SilentNameServer()
    {
        socketFd = socket (AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons (53);
        address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);

        if (socketFd < 0 || bind (socketFd, reinterpret_cast<sockaddr*> (&address), sizeof (address)) != 0)
        {
            failure = std::string ("cannot listen on 127.0.0.1:53: ") + std::strerror (errno);

            if (socketFd >= 0)
                close (socketFd);

            socketFd = -1;
        }
    }

    ~SilentNameServer()
    {
        if (socketFd >= 0)
            close (socketFd);
    }

    SilentNameServer (const SilentNameServer&) = delete;
    SilentNameServer& operator= (const SilentNameServer&) = delete;

    bool isListening() const { return socketFd >= 0; }
    const std::string& why() const { return failure; }

    /** Whether a query for the name has arrived; reads those waiting and answers none. */
    bool hasBeenAskedFor (const std::string& name)
    {
        unsigned char query[512];

        for (ssize_t length; socketFd >= 0 && (length = recv (socketFd, query, sizeof (query), MSG_DONTWAIT)) > 0;)
            if (queriedName (query, (size_t) length) == name)
                isAsked = true;

        return isAsked;
    }

private:
    /** The name a query asks about: after the 12-byte header, labels each led by its length. */
    static std::string queriedName (const unsigned char* query, size_t length)
    {
        std::string name;

        for (size_t i = 12; i < length && query[i] != 0; i += query[i] + 1u)
        {
            if (query[i] > 63 || i + 1 + query[i] > length)
                return {};

            if (!name.empty())
                name += '.';

            name.append (reinterpret_cast<const char*> (query + i + 1), query[i]);
        }

        return name;
    }

    int socketFd = -1;
    bool isAsked = false;
    std::string failure;
};

/** Brings the loopback interface of a new network namespace up. */
bool bringLoopbackUp()
{
    const int fd = socket (AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ifreq request{};
    std::strncpy (request.ifr_name, "lo", IFNAMSIZ - 1);
    bool isUp = fd >= 0 && ioctl (fd, SIOCGIFFLAGS, &request) == 0;

    if (isUp)
    {
        request.ifr_flags = (short) (request.ifr_flags | IFF_UP);
        isUp = ioctl (fd, SIOCSIFFLAGS, &request) == 0;
    }

    if (fd >= 0)
        close (fd);

    return isUp;
}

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

    /** Closes and unloads the plug-in as a host does (effClose, then dlclose); how long it took. */
    static long long closeAndUnload (std::unique_ptr<Vst2Plugin>& plugin)
    {
        const auto start = std::chrono::steady_clock::now();
        plugin.reset();
        return std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now() - start).count();
    }

    /** A new instance of the library, loaded again with the news off, processes audio. */
    void expectANewInstanceToWork() const
    {
        turnTheNewsOff();
        auto again = loadPlugin();
        ASSERT_NE (again, nullptr);
        Signal out;
        again->process (sineSignal (2, 4800, 1000.0, 48000.0, 0.5f), out, 256);
        EXPECT_TRUE (allClean (out));
        EXPECT_GT (rms (out[0], 2400, 2400), 0.01);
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
        std::this_thread::sleep_until (constructed + std::chrono::milliseconds (instanceLifetimeMs));

        EXPECT_LT (closeAndUnload (plugin), closeBoundMs) << "milliseconds";
        EXPECT_EQ (proxy.requests().front().method, "CONNECT");

        expectANewInstanceToWork();
        std::filesystem::remove_all (dataFolder.get() / "Zembrot");
    }
}

// libcurl looks the proxy's name up on a resolver thread of its own. Here the only name server
// reads the query and never answers, which would hold the look-up for many seconds: the close
// must not wait for it. The case runs in a child process with a mount and a network namespace of
// its own, in which only loopback is up and the name service asks nothing but the hosts file and
// the silent server on 127.0.0.1.
TEST_F (NewsShutdown, EffCloseAndUnloadDuringANameLookUpThatIsNeverAnsweredReturnPromptlyAndTheLibraryLoadsAgain)
{
    if (std::getenv (nameServerChildVariable) != nullptr)
    {
        SilentNameServer nameServer;
        ASSERT_TRUE (nameServer.isListening()) << nameServer.why();
        const auto proxyAddress = std::string ("http://") + proxyHostName + ":3128";
        const ScopedEnvironment httpsProxy ("https_proxy", proxyAddress.c_str());
        const ScopedEnvironment httpsProxyUpper ("HTTPS_PROXY", proxyAddress.c_str());

        auto plugin = loadPlugin();
        ASSERT_NE (plugin, nullptr);
        ASSERT_TRUE (waitUntil ([&]
                                { return nameServer.hasBeenAskedFor (proxyHostName); }))
            << "the download never asked the name server for " << proxyHostName;

        // Far below the many seconds the look-up waits for its answer.
        EXPECT_LT (closeAndUnload (plugin), 2000) << "milliseconds";
        expectANewInstanceToWork();
        return;
    }

    namespace fs = std::filesystem;
    const auto resolvConf = dataFolder.get() / "resolv.conf";
    const auto nsswitchConf = dataFolder.get() / "nsswitch.conf";
    std::ofstream (resolvConf) << "nameserver 127.0.0.1\n";
    // The hosts file, which does not know the proxy's name, then the silent server; no other
    // name service. Names the hosts file knows (the X connection's "localhost") are answered.
    std::ofstream (nsswitchConf) << "hosts: files dns\n";
    const bool hasNsswitch = fs::exists ("/etc/nsswitch.conf");
    const auto self = fs::read_symlink ("/proc/self/exe");
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const auto filter = std::string ("--gtest_filter=") + test->test_suite_name() + "." + test->name();

    const auto child = fork();
    ASSERT_GE (child, 0);

    if (child == 0)
    {
        if (unshare (CLONE_NEWNS | CLONE_NEWNET) != 0 || mount (nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            _exit (77);

        if (!bringLoopbackUp())
            _exit ((std::fprintf (stderr, "cannot bring loopback up: %s\n", std::strerror (errno)), 3));

        if (mount (resolvConf.c_str(), "/etc/resolv.conf", nullptr, MS_BIND, nullptr) != 0 || (hasNsswitch && mount (nsswitchConf.c_str(), "/etc/nsswitch.conf", nullptr, MS_BIND, nullptr) != 0))
            _exit ((std::fprintf (stderr, "cannot bind the name service's files: %s\n", std::strerror (errno)), 3));

        setenv (nameServerChildVariable, "1", 1);
        execl (self.c_str(), self.c_str(), filter.c_str(), (char*) nullptr);
        _exit (127);
    }

    int status = 0;
    ASSERT_EQ (waitpid (child, &status, 0), child);

    if (WIFEXITED (status) && WEXITSTATUS (status) == 77)
        GTEST_SKIP() << "needs root for a mount and a network namespace of its own";

    EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0)
        << (WIFSIGNALED (status) ? "the host died of signal " + std::to_string (WTERMSIG (status)) : "exit code " + std::to_string (WEXITSTATUS (status)));
}
