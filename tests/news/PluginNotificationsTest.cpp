#include "LoopbackNewsServer.h"
#include "NewsFeedTexts.h"
#include "PluginNotifications.h"
#include "ScopedFifo.h"
#include "ScopedSyncRecorder.h"
#include "StateTestSupport.h"

#include <sys/stat.h>

#include <chrono>

namespace fs = std::filesystem;
using tavrin::PluginNotifications;
using Reply = LoopbackNewsServer::Reply;
using Behaviour = LoopbackNewsServer::Behaviour;

namespace
{
std::string newsXml (const std::string& version, const std::string& id, const std::string& tag = "ZembrotNews")
{
    return std::string (xmlDeclaration) + "\n<" + tag + " version=\"" + version + "\" id=\"" + id + "\"/>\n";
}

/** The text as the cache stores it: line endings written as CR LF. */
std::string withCrLf (const std::string& text)
{
    std::string out;

    for (char c : text)
        out += c == '\n' ? std::string ("\r\n") : std::string (1, c);

    return out;
}

ino_t inodeOf (const fs::path& path)
{
    struct stat info
    {
    };
    return stat (path.c_str(), &info) == 0 ? info.st_ino : 0;
}

/** The download thread has ended (the loopback replies come at once, or after the short
    time-out the tests give). */
void waitForDownload (PluginNotifications& notifications)
{
    ASSERT_TRUE (notifications.waitForThreadToExit (20000));
}

std::string closedAddress()
{
    return "http://127.0.0.1:" + std::to_string (LoopbackNewsServer::closedPort()) + "/";
}

constexpr int shortTimeoutMs = 1000;
} // namespace

/** A data folder with nothing in it: notifications are on unless a test turns them off. */
class NewsTest : public ::testing::Test
{
protected:
    TempDataFolder dataFolder{TempDataFolder::Contents::empty};

    fs::path newsFolder() const { return dataFolder.get() / "Zembrot" / "Temp" / "News"; }
    fs::path cacheFile() const { return newsFolder() / "Quavel.zbn"; }

    void setNotificationsSwitch (const char* value) const
    {
        writeFile (dataFolder.get() / "Zembrot" / "Settings" / "Zembrot.zbs",
                   std::string ("<ZEMBROT_GLOBAL_SETTINGS ZB-pn1=\"") + value + "\"/>");
    }

    void writeCache (const std::string& bytes, std::chrono::seconds age = std::chrono::seconds (0)) const
    {
        writeFile (cacheFile(), bytes);
        fs::last_write_time (cacheFile(), fs::file_time_type::clock::now() - age);
    }
};

using NewsVersions = NewsTest;
using NewsAddresses = NewsTest;
using NewsStartUp = NewsTest;
using NewsDownload = NewsTest;
using NewsBadge = NewsTest;
using NewsShutdown = NewsTest;
using NewsConcurrency = NewsTest;

TEST_F (NewsVersions, OnlyANewerWellFormedVersionUnderTheNewsRootMakesOneNotice)
{
    struct Case
    {
        const char* name;
        std::string file;
        bool isNotice;
    };
    const Case cases[] = {
        {"older", newsXml ("0.9.9", "x"), false},
        {"equal", newsXml ("1.0.0", "x"), false},
        {"equal, shorter", newsXml ("1", "x"), false},
        {"equal, written with more zeros", newsXml ("1.00.00", "x"), false},
        {"newer, one part", newsXml ("2", "x"), true},
        {"newer, two parts", newsXml ("1.1", "x"), true},
        {"newer, three parts", newsXml ("1.0.1", "x"), true},
        {"newer, four parts", newsXml ("1.0.0.1", "x"), true},
        {"newer, five parts", newsXml ("1.0.0.0.1", "x"), true},
        {"six parts", newsXml ("1.0.0.0.0.1", "x"), false},
        {"empty", newsXml ("", "x"), false},
        {"letters", newsXml ("abc", "x"), false},
        {"a version followed by words", newsXml ("2 visit x", "x"), false},
        {"seven digits in a part", newsXml ("1.1234567", "x"), false},
        {"six digits in a part", newsXml ("1.123456", "x"), true},
        {"an empty part", newsXml ("1..2", "x"), false},
        {"a trailing dot", newsXml ("2.", "x"), false},
        {"a sign", newsXml ("+2", "x"), false},
        {"no version attribute", std::string ("<ZembrotNews id=\"x\"/>"), false},
        {"another root element", newsXml ("2.0.0", "x", "OtherNews"), false},
        {"the root in other letter case", newsXml ("2.0.0", "x", "ZEMBROTNEWS"), true},
        {"no XML", std::string ("version=2.0.0"), false},
        {"a byte-order mark and nothing else", std::string ("\xef\xbb\xbf"), false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        writeCache (c.file);
        PluginNotifications notifications ("quavel", closedAddress());
        notifications.parseNewsFile();

        const auto records = notifications.getNotifications();
        ASSERT_EQ (records.size(), c.isNotice ? 1 : 0);

        if (c.isNotice)
        {
            const auto version = juce::XmlDocument::parse (juce::String (c.file))->getStringAttribute ("version");
            EXPECT_EQ (records[0].title, "New Version Available: v." + version);
            EXPECT_EQ (records[0].text, "Log in to your account to download the new version.");
            EXPECT_TRUE (records[0].link.startsWith ("https://"));
            EXPECT_EQ (records[0].extra, "x");
        }
    }
}

TEST (NewsVersionComparison, EachPartIsComparedAsANumberAndMissingPartsCountAsZero)
{
    struct Case
    {
        const char* version;
        const char* own;
        bool isNewer;
    };
    const Case cases[] = {
        {"1.10", "1.9", true},
        {"1.9", "1.10", false},
        {"1.0.10", "1.0.9", true},
        {"10", "9", true},
        {"9", "10", false},
        {"2.0", "10.0", false},
        {"0.10", "0.9.9", true},
        {"1.00", "1.0.0", false},
        {"1.0.0", "1.00", false},
        {"1.01", "1.1", false},
        {"1.1", "1.01", false},
        {"01.0.0", "1.0.0", false},
        {"1.0.00", "1.0.0", false},
        {"1.0.0.1", "1.0.0", true},
        {"1.0.0", "1.0.0.1", false},
        {"1.0.0.0.0", "1", false},
        {"1.2", "1.2", false},
        {"2", "1.999999", true},
        {"1.100000", "1.99999", true},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.version) + " against " + c.own);
        EXPECT_TRUE (PluginNotifications::isValidVersionText (c.version));
        EXPECT_EQ (PluginNotifications::isNewerVersion (c.version, c.own), c.isNewer);
    }
}

TEST_F (NewsAddresses, OnlyHttpsOrPlainHttpToALoopbackHostIsContacted)
{
    struct Case
    {
        const char* address;
        bool isAllowed;
    };
    const Case cases[] = {
        {"https://news.zembrot.com/quavel.zbn", true},
        {"HTTPS://news.zembrot.com:8443/quavel.zbn", true},
        {"http://127.0.0.1:8080/quavel.zbn", true},
        {"http://127.1.2.3/quavel.zbn", true},
        {"http://localhost/quavel.zbn", true},
        {"http://[::1]:99/quavel.zbn", true},
        {"http://news.zembrot.com/quavel.zbn", false},
        {"http://127.0.0.1.example.net/quavel.zbn", false},
        {"http://127.0.0.1@example.net/quavel.zbn", false},
        {"https://user:secret@news.zembrot.com/quavel.zbn", false},
        {"http://10.0.0.1/quavel.zbn", false},
        {"http://127.0.0.256/quavel.zbn", false},
        {"ftp://127.0.0.1/quavel.zbn", false},
        {"file:///etc/passwd", false},
        {"https://news.zembrot.com/a b.zbn", false},
        {"https://news.zembrot.com:port/quavel.zbn", false},
        {"news.zembrot.com/quavel.zbn", false},
        {"", false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.address);
        EXPECT_EQ (PluginNotifications::isAllowedAddress (c.address), c.isAllowed);
    }
}

TEST_F (NewsStartUp, ACacheAtMost36HoursOldIsParsedAndTheDownloadStillRuns)
{
    struct Case
    {
        const char* name;
        std::chrono::seconds age;
        bool isParsed;
    };
    using std::chrono::hours;
    using std::chrono::seconds;
    const Case cases[] = {
        {"35 hours", hours (35), true},
        // The age is taken a moment after the file's time is set: the second of margin.
        {"36 hours", hours (36) - seconds (1), true},
        {"37 hours", hours (37), false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        LoopbackNewsServer server ({{404, "not here"}});
        writeCache (newsXml ("1.2.0", "x"), c.age);

        PluginNotifications notifications ("quavel", server.baseAddress());
        notifications.checkNotifications();
        EXPECT_EQ (notifications.getNumNotifications(), c.isParsed ? 1 : 0);

        waitForDownload (notifications);
        EXPECT_EQ (server.requests().size(), 1u);
        EXPECT_EQ (notifications.getNumNotifications(), c.isParsed ? 1 : 0);
    }
}

TEST_F (NewsStartUp, AMissingCacheIsCreatedEmpty)
{
    LoopbackNewsServer server ({{404, "not here"}});
    PluginNotifications notifications ("quavel", server.baseAddress());
    notifications.checkNotifications();

    ASSERT_TRUE (fs::is_regular_file (cacheFile()));
    EXPECT_EQ (fs::file_size (cacheFile()), 0u);
    EXPECT_EQ (notifications.getNumNotifications(), 0);
    waitForDownload (notifications);
}

TEST_F (NewsStartUp, WithNotificationsOffNothingIsReadCreatedOrRequested)
{
    for (const char* off : {"0", "false"})
    {
        SCOPED_TRACE (off);
        setNotificationsSwitch (off);
        LoopbackNewsServer server ({{200, newsXml ("2.0.0", "badge-off")}});

        {
            PluginNotifications notifications ("quavel", server.baseAddress());
            notifications.checkNotifications();
            EXPECT_FALSE (notifications.isThreadRunning());
            EXPECT_EQ (notifications.getNumNotifications(), 0);
        }

        EXPECT_FALSE (fs::exists (cacheFile()));
        EXPECT_TRUE (server.requests().empty());
    }
}

TEST_F (NewsStartUp, AProcessorBuiltInATestDataFolderStartsNoDownload)
{
    const TempDataFolder processorFolder;
    const juce::ScopedJuceInitialiser_GUI juceRuntime;
    Quavel processor;

    EXPECT_FALSE (processor.notifications.isThreadRunning());
    EXPECT_FALSE (fs::exists (processorFolder.get() / "Zembrot" / "Temp" / "News" / "Quavel.zbn"));
}

TEST_F (NewsDownload, AGoodReplyReplacesTheCacheInOneStepAndMakesOneNotice)
{
    const auto good = newsXml ("1.3.0", "release");

    struct Case
    {
        const char* name;
        std::vector<Reply> replies;
        size_t requests;
    };
    const Case cases[] = {
        {"direct", {{200, good}}, 1},
        {"after one redirect to the same server", {{302, "", Behaviour::answer, "Location: /moved.zbn\r\n"}, {200, good}}, 2},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        writeCache ("<ZembrotNews version=\"0.1\"/>");
        const auto before = inodeOf (cacheFile());
        LoopbackNewsServer server (c.replies);

        PluginNotifications notifications ("quavel", server.baseAddress(), shortTimeoutMs);
        notifications.checkNotifications();
        waitForDownload (notifications);

        EXPECT_EQ (readFile (cacheFile()), withCrLf (good));
        // A new file was renamed into place, and no temporary file stays behind.
        EXPECT_NE (inodeOf (cacheFile()), before);
        EXPECT_EQ (std::distance (fs::directory_iterator (newsFolder()), fs::directory_iterator()), 1);

        const auto records = notifications.getNotifications();
        ASSERT_EQ (records.size(), 1);
        EXPECT_EQ (records[0].title, "New Version Available: v.1.3.0");
        EXPECT_TRUE (notifications.getStatusText().isEmpty());

        const auto requests = server.requests();
        ASSERT_EQ (requests.size(), c.requests);
        EXPECT_EQ (requests[0].method, "POST");
        EXPECT_EQ (requests[0].path, "/quavel.zbn");
        EXPECT_EQ (requests[0].bodyBytes, 0u);
    }
}

TEST_F (NewsDownload, EveryBadReplyLeavesTheCacheByteIdenticalAndTheNoticeShown)
{
    const auto good = newsXml ("2.0.0", "x");
    const std::string oversized = std::string (xmlDeclaration) + "<ZembrotNews version=\"2.0.0\" pad=\"" + std::string (70 * 1024, 'p') + "\"/>";

    struct Case
    {
        const char* name;
        std::vector<Reply> replies;
        bool isServerReached;
    };
    const Case cases[] = {
        {"a reply holding ERROR", {{200, "<ZembrotNews version=\"2.0.0\" id=\"ERROR\"/>"}}, true},
        {"an error page", {{200, "<html><title>Internal Error</title></html>"}}, true},
        {"a good file under status 404", {{404, good}}, true},
        {"a server failure", {{500, good}}, true},
        {"an empty body", {{200, ""}}, true},
        {"a body cut short", {{200, good, Behaviour::cutShort}}, true},
        {"a body above 64 KiB", {{200, oversized}}, true},
        {"a body above 64 KiB without a length", {{200, oversized, Behaviour::answerWithoutLength}}, true},
        {"text that is no XML", {{200, "You have to log in to this network first."}}, true},
        {"a captive portal page", {{200, "<html><body>Welcome to the hotel network</body></html>"}}, true},
        {"text that is not UTF-8", {{200, "<ZembrotNews version=\"2.0.0\" id=\"\xff\xfe\"/>"}}, true},
        {"a server that never answers", {{200, good, Behaviour::stallBeforeReply}}, true},
        {"a server that stops inside the body", {{200, good, Behaviour::stallInBody}}, true},
        {"a redirect to plain http elsewhere", {{302, "", Behaviour::answer, "Location: http://news.example.net/quavel.zbn\r\n"}}, true},
        {"a second redirect", {{302, "", Behaviour::answer, "Location: /one.zbn\r\n"}, {302, "", Behaviour::answer, "Location: /two.zbn\r\n"}, {200, good}}, true},
        {"a redirect without a place", {{302, "", Behaviour::answer}}, true},
        {"a closed port", {}, false},
    };

    const auto previous = withCrLf (newsXml ("1.5.0", "previous"));

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        writeCache (previous);
        std::unique_ptr<LoopbackNewsServer> server;

        if (!c.replies.empty())
            server = std::make_unique<LoopbackNewsServer> (c.replies);

        PluginNotifications notifications ("quavel", server != nullptr ? server->baseAddress() : closedAddress(), shortTimeoutMs);
        notifications.checkNotifications();
        waitForDownload (notifications);

        // Compared as a truth value: the 70 KiB reply would flood the report.
        EXPECT_TRUE (readFile (cacheFile()) == previous);
        EXPECT_EQ (std::distance (fs::directory_iterator (newsFolder()), fs::directory_iterator()), 1);
        const auto records = notifications.getNotifications();
        ASSERT_EQ (records.size(), 1);
        EXPECT_EQ (records[0].title, "New Version Available: v.1.5.0");
        EXPECT_TRUE (notifications.getStatusText().isNotEmpty());

        if (server != nullptr)
        {
            EXPECT_LE (server->requests().size(), 2u);
        }
    }
}

TEST_F (NewsDownload, ARedirectToPlainHttpOnAnotherLoopbackServerIsRefused)
{
    // Plain http is for the loopback server the service was given; a redirect elsewhere must be
    // https, so a server cannot make the plug-in post to another local port.
    LoopbackNewsServer other ({{200, newsXml ("1.3.0", "release")}});
    const auto otherPort = std::to_string (other.port());
    const std::string locations[] = {
        other.baseAddress() + "quavel.zbn",
        "http://localhost:" + otherPort + "/quavel.zbn",
        "HTTP://127.0.0.1:" + otherPort + "/quavel.zbn",
        "http://127.0.0.1/quavel.zbn",
    };
    const auto previous = withCrLf (newsXml ("1.5.0", "previous"));

    for (const auto& location : locations)
    {
        SCOPED_TRACE (location);
        writeCache (previous);
        const auto otherRequests = other.requests().size();
        LoopbackNewsServer server ({{307, "", Behaviour::answer, "Location: " + location + "\r\n"}});

        PluginNotifications notifications ("quavel", server.baseAddress(), shortTimeoutMs);
        notifications.checkNotifications();
        waitForDownload (notifications);

        EXPECT_EQ (server.requests().size(), 1u);
        EXPECT_EQ (other.requests().size(), otherRequests);
        EXPECT_EQ (readFile (cacheFile()), previous);
        EXPECT_TRUE (notifications.getStatusText().isNotEmpty());
    }
}

TEST_F (NewsDownload, TheNewCacheIsOnTheDiskBeforeItTakesItsNameAndItsFolderAfter)
{
    writeCache (withCrLf (newsXml ("1.5.0", "previous")));
    LoopbackNewsServer server ({{200, newsXml ("1.3.0", "release")}});
    const ScopedSyncRecorder syncs (cacheFile());
    {
        PluginNotifications notifications ("quavel", server.baseAddress(), shortTimeoutMs);
        notifications.checkNotifications();
        waitForDownload (notifications);
        EXPECT_TRUE (notifications.getStatusText().isEmpty());
    }

    EXPECT_EQ (readFile (cacheFile()), withCrLf (newsXml ("1.3.0", "release")));
    syncs.expectSyncedBeforeAndFolderAfterNaming();
}

TEST_F (NewsDownload, ACacheWriteThatFailsSaysSoAndLeavesNoTemporaryFile)
{
    struct Case
    {
        const char* name;
        int failingSync;
        bool isFolderAtTheCacheFirst;
        bool isFolderPutThereWhileWritten;
        bool isCacheRenamed;
    };
    // The new cache's sync comes first, before the rename; the folder's after it.
    const Case cases[] = {
        {"the new cache cannot be synced", 0, false, false, false},
        {"the folder cannot be synced", 1, false, false, true},
        {"a folder takes the cache's place while the new cache is written", -1, false, true, false},
        {"a folder stands at the cache's place", -1, true, false, false},
    };
    const auto previous = withCrLf (newsXml ("1.5.0", "previous"));

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        fs::remove_all (newsFolder());

        if (c.isFolderAtTheCacheFirst)
            fs::create_directories (cacheFile());
        else
            writeCache (previous);

        LoopbackNewsServer server ({{200, newsXml ("1.3.0", "release")}});
        const auto cache = cacheFile();
        const ScopedSyncRecorder syncs (cache, c.failingSync, [&c, cache]
                                        {
                                            if (c.isFolderPutThereWhileWritten && fs::is_regular_file (cache))
                                            {
                                                fs::remove (cache);
                                                fs::create_directory (cache);
                                            } });
        {
            PluginNotifications notifications ("quavel", server.baseAddress(), shortTimeoutMs);
            notifications.checkNotifications();
            waitForDownload (notifications);
            EXPECT_EQ (server.requests().size(), 1u);
            EXPECT_EQ (notifications.getStatusText(), NewsFeedTexts::cacheNotWritten);
        }

        EXPECT_EQ (filesIn (newsFolder()), std::vector<std::string>{"Quavel.zbn"}) << "a temporary file is left behind";

        if (c.isFolderAtTheCacheFirst || c.isFolderPutThereWhileWritten)
            EXPECT_TRUE (fs::is_directory (cache));
        else
            EXPECT_EQ (readFile (cache), c.isCacheRenamed ? withCrLf (newsXml ("1.3.0", "release")) : previous);
    }
}

TEST_F (NewsStartUp, AFifoAtTheCacheOrMakerWidePathNeitherHangsTheStartNorIsReplaced)
{
    struct Case
    {
        const char* name;
        fs::path path;
        bool isCacheWritten;
    };
    const Case cases[] = {
        {"news cache", cacheFile(), false},
        {"maker-wide settings", dataFolder.get() / "Zembrot" / "Settings" / "Zembrot.zbs", true},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        fs::remove_all (dataFolder.get() / "Zembrot");
        LoopbackNewsServer server ({{200, newsXml ("1.3.0", "release")}});
        // Generous: the start takes far less even under sanitizers on a loaded machine.
        const ScopedFifo fifo (c.path, std::chrono::seconds (60));
        ASSERT_TRUE (fifo.created());

        PluginNotifications notifications ("quavel", server.baseAddress(), shortTimeoutMs);
        notifications.checkNotifications();
        waitForDownload (notifications);

        EXPECT_FALSE (fifo.wasReaderStuck()) << "a read waited for a writer";
        EXPECT_TRUE (ScopedFifo::isFifo (c.path)) << "the cache replaced what is no regular file";
        EXPECT_EQ (server.requests().size(), 1u);
        EXPECT_EQ (notifications.getNumNotifications(), 1);
        EXPECT_EQ (notifications.getStatusText().isEmpty(), c.isCacheWritten);
        EXPECT_EQ (fs::is_regular_file (cacheFile()), c.isCacheWritten);
    }
}

TEST_F (NewsStartUp, ALinkThatLeadsNowhereAtTheCacheIsNeitherFollowedNorReplaced)
{
    const auto elsewhere = dataFolder.get() / "elsewhere";
    const auto target = elsewhere / "missing.zbn";
    fs::create_directories (elsewhere);
    fs::create_directories (newsFolder());
    fs::create_symlink (target, cacheFile());

    // The download brings a good news file, which would replace the cache.
    LoopbackNewsServer server ({{200, newsXml ("1.3.0", "release")}});
    PluginNotifications notifications ("quavel", server.baseAddress(), shortTimeoutMs);
    notifications.checkNotifications();
    EXPECT_FALSE (fs::exists (fs::symlink_status (target))) << "construction";
    waitForDownload (notifications);

    EXPECT_EQ (server.requests().size(), 1u);
    EXPECT_TRUE (fs::is_symlink (fs::symlink_status (cacheFile())));
    EXPECT_EQ (fs::read_symlink (cacheFile()), target);
    EXPECT_TRUE (fs::is_empty (elsewhere));
    EXPECT_EQ (std::distance (fs::directory_iterator (newsFolder()), fs::directory_iterator()), 1);
    EXPECT_EQ (notifications.getNumNotifications(), 1);
    EXPECT_TRUE (notifications.getStatusText().isNotEmpty());
}

TEST_F (NewsBadge, MarkingReadDropsTheCountAndTheSameNoticeDoesNotRaiseItAgain)
{
    // Identifiers are unique to this test: the read notice is remembered for the process.
    const auto marked = newsXml ("1.4.0", "badge-mark-read-test");
    writeCache (marked);
    LoopbackNewsServer server ({{200, marked}});

    PluginNotifications first ("quavel", server.baseAddress(), shortTimeoutMs);
    first.checkNotifications();
    EXPECT_EQ (first.getNumUnread(), 1);

    first.markAsRead();
    EXPECT_EQ (first.getNumUnread(), 0);
    waitForDownload (first);
    ASSERT_EQ (first.getNumNotifications(), 1);
    EXPECT_EQ (first.getNumUnread(), 0);

    first.parseNewsFile();
    EXPECT_EQ (first.getNumUnread(), 0);

    struct Case
    {
        const char* name;
        std::string file;
        int unread;
    };
    const Case cases[] = {
        {"the same notice in another instance", marked, 0},
        {"a notice with another marked identifier", newsXml ("1.5.0", "badge-mark-read-test-2"), 1},
        {"a notice without the mark", newsXml ("1.6.0", "plain"), 0},
        {"a marked identifier on a version that is not newer", newsXml ("1.0.0", "badge-mark-read-test-3"), 0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        writeCache (c.file);
        PluginNotifications other ("quavel", closedAddress());
        other.parseNewsFile();
        EXPECT_EQ (other.getNumUnread(), c.unread);
    }
}

TEST_F (NewsShutdown, RemovingTheServiceDuringAStalledOrTricklingDownloadReturnsPromptly)
{
    const std::pair<Behaviour, const char*> cases[] = {
        {Behaviour::stallBeforeReply, "before the reply"},
        {Behaviour::stallInBody, "inside the body"},
        {Behaviour::oneBytePerSecond, "one byte a second"},
    };

    for (const auto& [behaviour, name] : cases)
    {
        SCOPED_TRACE (name);
        LoopbackNewsServer server ({{200, newsXml ("2.0.0", "x"), behaviour}});
        writeCache (withCrLf (newsXml ("1.5.0", "x")));
        const auto previous = readFile (cacheFile());

        auto notifications = std::make_unique<PluginNotifications> ("quavel", server.baseAddress());
        notifications->checkNotifications();

        while (server.requests().empty())
            std::this_thread::sleep_for (std::chrono::milliseconds (5));

        const auto start = std::chrono::steady_clock::now();
        notifications.reset();
        const auto took = std::chrono::steady_clock::now() - start;

        // Far below the connection's own 10 s time-out, which would otherwise end the wait.
        EXPECT_LT (std::chrono::duration_cast<std::chrono::milliseconds> (took).count(), 2000) << "milliseconds";
        EXPECT_EQ (readFile (cacheFile()), previous);
    }
}

TEST_F (NewsConcurrency, TheEditorReadsWholeSnapshotsWhileADownloadParses)
{
    // The download thread replaces the records and raises the count while this thread reads
    // them as the editor does; the thread sanitizer runs this test.
    for (int round = 0; round < 8; ++round)
    {
        const auto id = "badge-concurrency-" + std::to_string (round);
        writeCache ("");
        LoopbackNewsServer server ({{200, newsXml ("1.7." + std::to_string (round), id)}});
        PluginNotifications notifications ("quavel", server.baseAddress(), shortTimeoutMs);
        notifications.checkNotifications();

        bool sawNotice = false;

        do
        {
            const auto records = notifications.getNotifications();
            ASSERT_LE (records.size(), 1);

            if (!records.isEmpty())
            {
                sawNotice = true;
                EXPECT_EQ (records[0].extra, juce::String (id));
                EXPECT_EQ (notifications.getNumUnread(), 1);
            }
        } while (notifications.isThreadRunning());

        waitForDownload (notifications);
        EXPECT_EQ (notifications.getNumNotifications(), 1);
        EXPECT_TRUE (sawNotice || notifications.getNumUnread() == 1);
    }
}
