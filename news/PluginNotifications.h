#pragma once

#include "ExternalAddresses.h"
#include "NotificationRecord.h"
#include "SettingsStore.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <thread>

namespace tavrin
{
/**
    Tells the user that a newer version of the plug-in exists.

    checkNotifications (once, by the processor's constructor) parses the cached news file when
    it is at most 36 hours old and, while the maker-wide notifications switch is on, starts the
    "ZembrotPN" thread, which downloads the news file, replaces the cache with it and parses it.
    A version newer than the plug-in's own becomes one record; an identifier carrying the badge
    mark raises the unread count, unless this process already marked that notice as read.

    The download is a POST with an empty body to the base address followed by the news name and
    ".zbn". Only https addresses are contacted, or plain http on a loopback host. At most one
    redirect is followed: to https, or back to the server of the address given (plain http
    stays only for a loopback base address given to the constructor). Connecting and reading give
    up after timeoutMs without progress; a reply above maxReplyBytes, with a status other than
    200, containing "error" in any letter case, or whose text is not a news file leaves the
    cache as it was. The cache is replaced by renaming a complete file, synced to the disk, into
    place (its folder synced after), and only where nothing or a regular file stands; it is read only as a regular file (RegularFile).

    The download runs its own libcurl transfer, which waits at most pollIntervalMs at a time
    and looks at the stop flag between waits, so that the destructor ends it whatever the
    network does. A name look-up still running is handed to libcurl's own resolver thread,
    which runs libcurl's code only (the library stays loaded for the life of the process).

    Threads: checkNotifications and the destructor on the thread that constructs and deletes
    the processor; the getters and markAsRead on any thread (the editor's message thread); the
    records are guarded by a lock and handed out as copies.
*/
class PluginNotifications
{
public:
    static constexpr int defaultTimeoutMs = 10000;
    static constexpr int maxReplyBytes = 64 * 1024;
    /** The longest a transfer waits for the network before it looks at the stop flag again. */
    static constexpr int pollIntervalMs = 50;
    static constexpr double maxCacheAgeHours = 36.0;

    /** Reads nothing and starts nothing. baseAddress ends with "/" (the news name follows). */
    explicit PluginNotifications (const juce::String& name,
                                  const juce::String& baseAddress = ExternalAddresses::newsServer,
                                  int timeoutMs = defaultTimeoutMs);

    /** Asks the download to stop and joins its thread, which ends within about pollIntervalMs:
        no code of the service runs once the destructor has returned. */
    ~PluginNotifications();

    /** Parses a fresh cache and starts the download while notifications are on. Once. */
    void checkNotifications();

    /** Rebuilds the records from the cached news file. */
    void parseNewsFile();

    /** A copy of the records, never a half-built list. Any thread. */
    juce::Array<NotificationRecord> getNotifications() const;
    int getNumNotifications() const;
    /** 1 while a marked notice is unread, else 0. Any thread. */
    int getNumUnread() const noexcept;
    /** The notice is read: the count drops to 0 and the same notice does not raise it again
        in this process. Any thread. */
    void markAsRead();

    /** Whether the download thread is still working. Any thread. */
    bool isThreadRunning() const noexcept;
    /** Waits up to timeoutMs (a negative time: without bound) for the download thread to finish
        its work; true when it has. */
    bool waitForThreadToExit (int timeoutMs) const;

    /** Why the last download failed (empty after a good one or while one runs). */
    juce::String getStatusText() const;

    /** Whether the download may contact address: https, or http to a loopback host; no user
        name or password in the address. */
    static bool isAllowedAddress (const juce::String& address);

    /** Dotted decimal only: 1 to 5 parts of 1 to 6 digits each. */
    static bool isValidVersionText (const juce::String& version);

    /** Whether a valid version text is newer than own (missing parts count as 0). */
    static bool isNewerVersion (const juce::String& version, const juce::String& own);

    const juce::String newsName;

private:
    void run();

    /** Result of one request: the reply's bytes, or why there are none. */
    struct Reply
    {
        juce::MemoryBlock body;
        juce::String failure;
        bool cancelled = false;
    };

    Reply download (const juce::String& address);
    /** One request; with redirect given, a redirect to an address is returned there instead. */
    Reply request (const juce::String& address, juce::String* redirect);
    void applyNews (const juce::XmlElement* root);
    bool replaceCache (const juce::String& replyText);
    void setStatusText (const juce::String& text);

    const juce::String serverBaseAddress;
    const int connectionTimeoutMs;

    mutable juce::CriticalSection recordsLock;
    juce::String statusText;
    juce::String noticeId;
    std::atomic<int> unreadCount{0};
    SettingsStore settings;
    juce::Array<NotificationRecord> entries;

    std::atomic<bool> stopRequested{false};
    std::atomic<bool> working{false};
    std::thread worker;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginNotifications)
};
} // namespace tavrin
