#include "PluginNotifications.h"

#include "BoundedXmlReader.h"
#include "NewsFeedTexts.h"
#include "RegularFile.h"
#include "StateKeys.h"
#include "Utf8Text.h"

#include <dlfcn.h>

#include <cstdio>

namespace tavrin
{
namespace texts = NewsFeedTexts;

namespace
{
constexpr int maxVersionParts = 5;
constexpr int maxVersionPartDigits = 6;
constexpr int readPieceBytes = 4096;

/** The notice that was marked read, for every instance in the process: the same notice,
    parsed again by this or another instance, does not light the badge again. */
struct ReadNotice
{
    juce::CriticalSection lock;
    juce::String id;
};

ReadNotice& readNotice()
{
    static ReadNotice notice;
    return notice;
}

/** An address split into its lower-case scheme and its host; false when it has no such
    form, holds blanks or control characters, or names a user. */
bool splitAddress (const juce::String& address, juce::String& scheme, juce::String& authority, juce::String& host)
{
    for (auto p = address.getCharPointer(); !p.isEmpty(); ++p)
        if (*p <= ' ' || *p == 0x7f)
            return false;

    const int schemeEnd = address.indexOf ("://");

    if (schemeEnd <= 0)
        return false;

    scheme = address.substring (0, schemeEnd).toLowerCase();
    const auto rest = address.substring (schemeEnd + 3);
    const int authorityEnd = rest.indexOfAnyOf ("/?#");
    authority = authorityEnd < 0 ? rest : rest.substring (0, authorityEnd);

    if (authority.isEmpty() || authority.containsChar ('@'))
        return false;

    juce::String port;

    if (authority.startsWithChar ('['))
    {
        const int close = authority.indexOfChar (']');

        if (close < 0)
            return false;

        host = authority.substring (1, close);
        port = authority.substring (close + 1);
    }
    else
    {
        host = authority.upToFirstOccurrenceOf (":", false, false);
        port = authority.fromFirstOccurrenceOf (":", true, false);
    }

    if (port.isNotEmpty())
    {
        const auto digits = port.substring (1);

        if (!port.startsWithChar (':') || digits.isEmpty() || digits.length() > 5 || !digits.containsOnly ("0123456789"))
            return false;
    }

    return host.isNotEmpty();
}

bool isLoopbackHost (const juce::String& host)
{
    if (host.equalsIgnoreCase ("localhost") || host == "::1")
        return true;

    juce::StringArray parts;
    parts.addTokens (host, ".", "");

    if (parts.size() != 4 || parts[0] != "127")
        return false;

    for (const auto& part : parts)
        if (part.isEmpty() || part.length() > 3 || !part.containsOnly ("0123456789") || part.getIntValue() > 255)
            return false;

    return true;
}

/** Whether the libcurl that JUCE's URL streams open at run time is there with every function
    they use: without it JUCE's stream would call through a null table and crash the host.
    The library is then held open for the life of the process: JUCE closes its own handle at
    exit, and libcurl's process-wide state (its TLS library's included) would be cut loose. */
bool isCurlAvailable()
{
    static const bool isAvailable = []
    {
        void* library = nullptr;

        // The names and the order in which JUCE looks for it.
        for (const auto* name : {"libcurl.so", "libcurl.so.4", "libcurl.so.3"})
            if ((library = dlopen (name, RTLD_LAZY)) != nullptr)
                break;

        if (library == nullptr)
            return false;

        for (const auto* function : {"curl_easy_init", "curl_easy_setopt", "curl_easy_cleanup", "curl_easy_getinfo",
                                     "curl_multi_add_handle", "curl_multi_cleanup", "curl_multi_fdset", "curl_multi_info_read",
                                     "curl_multi_init", "curl_multi_perform", "curl_multi_remove_handle", "curl_multi_timeout",
                                     "curl_slist_append", "curl_slist_free_all", "curl_version_info"})
            if (dlsym (library, function) == nullptr)
                return false;

        return true;
    }();

    return isAvailable;
}

/** Whether a redirect from the address the service was given may be followed: to https, or
    back to the very server of that address (same scheme, host and port). Plain http anywhere
    else would let a server make the plug-in post to any port of a loopback host. */
bool isAllowedRedirect (const juce::String& given, const juce::String& target)
{
    juce::String givenScheme, givenAuthority, givenHost, scheme, authority, host;

    if (!PluginNotifications::isAllowedAddress (target) || !splitAddress (target, scheme, authority, host))
        return false;

    if (scheme == "https")
        return true;

    return splitAddress (given, givenScheme, givenAuthority, givenHost) && scheme == givenScheme && authority.equalsIgnoreCase (givenAuthority);
}

bool isRedirect (int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

/** The absolute address a Location header names, relative to from; empty when it names none. */
juce::String redirectTarget (const juce::String& from, const juce::String& location)
{
    if (location.contains ("://"))
        return location;

    juce::String scheme, authority, host;

    if (!location.startsWithChar ('/') || location.startsWith ("//") || !splitAddress (from, scheme, authority, host))
        return {};

    return scheme + "://" + authority + location;
}
} // namespace

PluginNotifications::PluginNotifications (const juce::String& name, const juce::String& baseAddress, int timeoutMs)
    : juce::Thread (texts::threadName),
      newsName (name),
      serverBaseAddress (baseAddress),
      connectionTimeoutMs (timeoutMs),
      settings (SettingsKeys::productName, SettingsKeys::makerName)
{
}

PluginNotifications::~PluginNotifications()
{
    signalThreadShouldExit();

    {
        const juce::ScopedLock sl (streamLock);

        if (activeStream != nullptr)
            activeStream->cancel();
    }

    // Every wait of the download is cut short by the cancel or by the exit flag, so the thread
    // ends within the bound. Should a platform call still hold it, the object must outlive the
    // thread: freeing it under a running thread would take the host down.
    if (!waitForThreadToExit (stopTimeoutMs))
        waitForThreadToExit (-1);
}

void PluginNotifications::checkNotifications()
{
    {
        const juce::ScopedLock sl (recordsLock);
        entries.clear();
    }

    settings.loadGlobalSettings (true);
    settings.loadProductSettings (true);

    if (!settings.getGlobalBool (SettingsKeys::pn1, true))
        return;

    const juce::File cache (settings.newsFile());

    if (cache.existsAsFile())
    {
        const auto age = juce::Time::getCurrentTime() - cache.getLastModificationTime();

        if (age.inHours() <= maxCacheAgeHours)
            parseNewsFile();
    }
    else if (!cache.exists())
    {
        cache.create();
    }

    startThread();
}

void PluginNotifications::parseNewsFile()
{
    bool fileHasContent = false;
    const auto root = BoundedXmlReader::parseFile (juce::File (settings.newsFile()), fileHasContent);
    applyNews (root.get());
}

void PluginNotifications::applyNews (const juce::XmlElement* root)
{
    juce::Array<NotificationRecord> records;
    juce::String id;

    if (root != nullptr && root->hasTagName (texts::rootTag))
    {
        const auto latest = root->getStringAttribute (texts::versionAttribute);
        id = root->getStringAttribute (texts::identifierAttribute);

        if (isValidVersionText (latest) && isNewerVersion (latest, texts::ownVersion))
            records.add ({texts::updateTitle + latest, texts::updateText, ExternalAddresses::accountPage, id});
    }

    const bool isMarked = !records.isEmpty() && id.contains (texts::badgeMark);
    const juce::ScopedLock sl (recordsLock);
    entries.swapWith (records);

    if (isMarked)
    {
        const juce::ScopedLock readLock (readNotice().lock);

        if (readNotice().id != id)
        {
            noticeId = id;
            unreadCount = 1;
        }
    }
}

juce::Array<NotificationRecord> PluginNotifications::getNotifications() const
{
    const juce::ScopedLock sl (recordsLock);
    return entries;
}

int PluginNotifications::getNumNotifications() const
{
    const juce::ScopedLock sl (recordsLock);
    return entries.size();
}

int PluginNotifications::getNumUnread() const noexcept
{
    return unreadCount.load();
}

void PluginNotifications::markAsRead()
{
    const juce::ScopedLock sl (recordsLock);
    unreadCount = 0;

    if (noticeId.isNotEmpty())
    {
        const juce::ScopedLock readLock (readNotice().lock);
        readNotice().id = noticeId;
    }
}

juce::String PluginNotifications::getStatusText() const
{
    const juce::ScopedLock sl (recordsLock);
    return statusText;
}

void PluginNotifications::setStatusText (const juce::String& text)
{
    const juce::ScopedLock sl (recordsLock);
    statusText = text;
}

bool PluginNotifications::isAllowedAddress (const juce::String& address)
{
    juce::String scheme, authority, host;

    if (!splitAddress (address, scheme, authority, host))
        return false;

    return scheme == "https" || (scheme == "http" && isLoopbackHost (host));
}

bool PluginNotifications::isValidVersionText (const juce::String& version)
{
    int parts = 1;
    int digits = 0;

    for (auto p = version.getCharPointer(); !p.isEmpty(); ++p)
    {
        if (*p == '.')
        {
            if (digits == 0 || ++parts > maxVersionParts)
                return false;

            digits = 0;
        }
        else if (*p < '0' || *p > '9' || ++digits > maxVersionPartDigits)
        {
            return false;
        }
    }

    return digits > 0;
}

bool PluginNotifications::isNewerVersion (const juce::String& version, const juce::String& own)
{
    juce::StringArray latestParts, ownParts;
    latestParts.addTokens (version, ".", "");
    ownParts.addTokens (own, ".", "");

    while (latestParts.size() < ownParts.size())
        latestParts.add ("0");

    while (ownParts.size() < latestParts.size())
        ownParts.add ("0");

    for (int i = 0; i < latestParts.size(); ++i)
    {
        const int latest = latestParts[i].getIntValue();
        const int current = ownParts[i].getIntValue();

        if (latest != current)
            return latest > current;
    }

    return false;
}

void PluginNotifications::run()
{
    setStatusText ({});
    const auto reply = download (serverBaseAddress + newsName + texts::newsExtension);

    if (reply.cancelled || threadShouldExit())
        return;

    if (reply.failure.isNotEmpty())
    {
        setStatusText (reply.failure);
        return;
    }

    // Refused before it becomes a string: text that is not strict UTF-8 (embedded zeros
    // included), which JUCE's string code would read past the end of.
    const auto* bytes = static_cast<const char*> (reply.body.getData());
    const auto numBytes = (int) reply.body.getSize();

    if (numBytes == 0 || !isStrictUtf8 (bytes, (size_t) numBytes))
    {
        setStatusText (texts::notNews);
        return;
    }

    const auto text = juce::String::fromUTF8 (bytes, numBytes);

    if (text.containsIgnoreCase ("error"))
    {
        setStatusText (text);
        return;
    }

    const auto root = BoundedXmlReader::parse (text);

    if (root == nullptr || !root->hasTagName (texts::rootTag))
    {
        setStatusText (texts::notNews);
        return;
    }

    if (!replaceCache (text))
        setStatusText (texts::cacheNotWritten);

    applyNews (root.get());
}

PluginNotifications::Reply PluginNotifications::download (const juce::String& address)
{
    auto current = address;

    for (int hop = 0;; ++hop)
    {
        if (!(hop == 0 ? isAllowedAddress (current) : isAllowedRedirect (address, current)))
            return {{}, texts::refusedAddress};

        juce::String redirect;
        auto reply = request (current, hop == 0 ? &redirect : nullptr);

        if (redirect.isEmpty())
            return reply;

        current = redirect;
    }
}

PluginNotifications::Reply PluginNotifications::request (const juce::String& address, juce::String* redirect)
{
    if (!isCurlAvailable())
        return {{}, texts::noConnection};

    // An empty POST; redirects are followed here, after the address check, never by the stream.
    juce::WebInputStream stream (juce::URL (address), true);
    stream.withConnectionTimeout (connectionTimeoutMs).withNumRedirectsToFollow (0);

    {
        const juce::ScopedLock sl (streamLock);

        if (threadShouldExit())
            return {{}, {}, true};

        activeStream = &stream;
    }

    struct Release
    {
        PluginNotifications& owner;
        ~Release()
        {
            const juce::ScopedLock sl (owner.streamLock);
            owner.activeStream = nullptr;
        }
    } release{*this};

    const bool connected = stream.connect (nullptr);

    if (threadShouldExit())
        return {{}, {}, true};

    if (!connected)
        return {{}, texts::noConnection};

    const int status = stream.getStatusCode();

    if (redirect != nullptr && isRedirect (status))
    {
        *redirect = redirectTarget (address, stream.getResponseHeaders()["Location"]);

        if (redirect->isNotEmpty())
            return {};
    }

    if (status != 200)
        return {{}, texts::badStatus + juce::String (status)};

    if (stream.getTotalLength() > maxReplyBytes)
        return {{}, texts::tooLarge};

    juce::MemoryOutputStream body;
    char piece[readPieceBytes];

    for (;;)
    {
        if (threadShouldExit())
            return {{}, {}, true};

        const int numRead = stream.read (piece, (int) sizeof (piece));

        if (numRead <= 0)
            break;

        body.write (piece, (size_t) numRead);

        if (body.getDataSize() > (size_t) maxReplyBytes)
            return {{}, texts::tooLarge};
    }

    if (threadShouldExit())
        return {{}, {}, true};

    // A transfer that ended early (cut off, timed out) is no reply.
    if (stream.isError())
        return {{}, texts::noConnection};

    Reply reply;
    reply.body = body.getMemoryBlock();
    return reply;
}

bool PluginNotifications::replaceCache (const juce::String& replyText)
{
    const juce::File target (settings.newsFile());

    // A pipe, a device or a folder at the cache's place is not replaced.
    if (!RegularFile::mayReplace (target))
        return false;

    const juce::TemporaryFile temporary (target);

    {
        juce::FileOutputStream out (temporary.getFile());

        if (!out.openedOk() || !out.writeText (replyText, false, false, "\r\n"))
            return false;

        out.flush();

        if (out.getStatus().failed())
            return false;
    }

    // rename() replaces the target in one step; juce::File::moveFileTo deletes it first, and
    // another instance could find no cache in between.
    return std::rename (temporary.getFile().getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0;
}
} // namespace tavrin
