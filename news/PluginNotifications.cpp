#include "PluginNotifications.h"

#include "BoundedXmlReader.h"
#include "NewsFeedTexts.h"
#include "RegularFile.h"
#include "StateKeys.h"
#include "Utf8Text.h"

#include <curl/curl.h>
#include <dlfcn.h>
#include <pthread.h>
#include <strings.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <system_error>

namespace tavrin
{
namespace texts = NewsFeedTexts;

namespace
{
constexpr int maxVersionParts = 5;
constexpr int maxVersionPartDigits = 6;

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

/** The libcurl functions the download calls. */
struct CurlApi
{
    decltype (&curl_easy_init) easyInit;
    decltype (&curl_easy_setopt) easySetopt;
    decltype (&curl_easy_getinfo) easyGetinfo;
    decltype (&curl_easy_cleanup) easyCleanup;
    decltype (&curl_multi_init) multiInit;
    decltype (&curl_multi_add_handle) multiAddHandle;
    decltype (&curl_multi_remove_handle) multiRemoveHandle;
    decltype (&curl_multi_cleanup) multiCleanup;
    decltype (&curl_multi_perform) multiPerform;
    decltype (&curl_multi_poll) multiPoll;
    decltype (&curl_multi_info_read) multiInfoRead;
    decltype (&curl_version_info) versionInfo;
};

template <typename Function>
bool findFunction (void* library, const char* name, Function& function)
{
    function = reinterpret_cast<Function> (dlsym (library, name));
    return function != nullptr;
}

/** The system's libcurl, opened at run time (the names and the order JUCE uses), or null when
    it is missing, lacks a function, or resolves names without a thread of its own: a look-up
    inside curl_multi_perform could not be cut short. The library is then held open for the
    life of the process: a resolver thread libcurl left running must find its code there, and
    libcurl's process-wide state (its TLS library's included) would be cut loose. */
const CurlApi* curlApi()
{
    static const std::optional<CurlApi> api = []() -> std::optional<CurlApi>
    {
        void* library = nullptr;

        for (const auto* name : {"libcurl.so", "libcurl.so.4", "libcurl.so.3"})
            if ((library = dlopen (name, RTLD_LAZY)) != nullptr)
                break;

        if (library == nullptr)
            return std::nullopt;

        CurlApi found{};

        if (!(findFunction (library, "curl_easy_init", found.easyInit) && findFunction (library, "curl_easy_setopt", found.easySetopt) && findFunction (library, "curl_easy_getinfo", found.easyGetinfo) && findFunction (library, "curl_easy_cleanup", found.easyCleanup) && findFunction (library, "curl_multi_init", found.multiInit) && findFunction (library, "curl_multi_add_handle", found.multiAddHandle) && findFunction (library, "curl_multi_remove_handle", found.multiRemoveHandle) && findFunction (library, "curl_multi_cleanup", found.multiCleanup) && findFunction (library, "curl_multi_perform", found.multiPerform) && findFunction (library, "curl_multi_poll", found.multiPoll) && findFunction (library, "curl_multi_info_read", found.multiInfoRead) && findFunction (library, "curl_version_info", found.versionInfo)))
            return std::nullopt;

        const auto* version = found.versionInfo (CURLVERSION_NOW);

        if (version == nullptr || (version->features & CURL_VERSION_ASYNCHDNS) == 0)
            return std::nullopt;

        return found;
    }();

    return api ? &*api : nullptr;
}

/** One libcurl transfer: an empty POST to one address, following no redirect, that keeps the
    final reply's Location header and at most maxReplyBytes of its body. */
class CurlTransfer
{
public:
    explicit CurlTransfer (const CurlApi& functions)
        : curl (functions),
          multi (curl.multiInit()),
          easy (curl.easyInit())
    {
    }

    ~CurlTransfer()
    {
        if (isAdded)
            curl.multiRemoveHandle (multi, easy);

        if (easy != nullptr)
            curl.easyCleanup (easy);

        if (multi != nullptr)
            curl.multiCleanup (multi);
    }

    /** Sets the request up; false when libcurl refuses a setting (without the quick exit, the
        end of a transfer would wait for its name look-up). */
    bool prepare (const juce::String& address, int timeoutMs)
    {
        if (multi == nullptr || easy == nullptr)
            return false;

        const auto* version = curl.versionInfo (CURLVERSION_NOW);
        userAgent = std::string ("curl/") + (version != nullptr && version->version != nullptr ? version->version : "");
        const long timeoutSeconds = ((long) timeoutMs + 999) / 1000;

        const bool isSet = set (CURLOPT_URL, address.toRawUTF8()) && set (CURLOPT_NOSIGNAL, 1L) && set (CURLOPT_QUICK_EXIT, 1L) && set (CURLOPT_FOLLOWLOCATION, 0L) && set (CURLOPT_USERAGENT, userAgent.c_str()) && set (CURLOPT_POST, 1L) && set (CURLOPT_POSTFIELDSIZE, 0L) && set (CURLOPT_POSTFIELDS, "") && set (CURLOPT_WRITEFUNCTION, &CurlTransfer::receiveBody) && set (CURLOPT_WRITEDATA, this) && set (CURLOPT_HEADERFUNCTION, &CurlTransfer::receiveHeader) && set (CURLOPT_HEADERDATA, this) && (timeoutMs <= 0 || (set (CURLOPT_CONNECTTIMEOUT, timeoutSeconds) && set (CURLOPT_LOW_SPEED_LIMIT, 100L) && set (CURLOPT_LOW_SPEED_TIME, timeoutSeconds)));

        if (!isSet || curl.multiAddHandle (multi, easy) != CURLM_OK)
            return false;

        isAdded = true;
        return true;
    }

    enum class Outcome
    {
        done,
        failed,
        stopped
    };

    /** Runs the transfer to its end, waiting at most pollIntervalMs at a time; stops as soon as
        it sees stop set. */
    Outcome run (const std::atomic<bool>& stop)
    {
        for (int running = 1; running > 0;)
        {
            if (stop)
                return Outcome::stopped;

            if (curl.multiPerform (multi, &running) != CURLM_OK)
                return Outcome::failed;

            if (running > 0 && curl.multiPoll (multi, nullptr, 0, PluginNotifications::pollIntervalMs, nullptr) != CURLM_OK)
                return Outcome::failed;
        }

        if (stop)
            return Outcome::stopped;

        int left = 0;

        while (const auto* message = curl.multiInfoRead (multi, &left))
            if (message->msg == CURLMSG_DONE && message->easy_handle == easy)
                return message->data.result == CURLE_OK ? Outcome::done : Outcome::failed;

        return Outcome::failed;
    }

    int status() const
    {
        long code = 0;
        return curl.easyGetinfo (easy, CURLINFO_RESPONSE_CODE, &code) == CURLE_OK ? (int) code : 0;
    }

    /** Whether the body, or the length the server announced, is over maxReplyBytes. */
    bool isTooLarge() const
    {
        curl_off_t announced = -1;
        return isOverLimit || (curl.easyGetinfo (easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) == CURLE_OK && announced > PluginNotifications::maxReplyBytes);
    }

    /** The Location header of the final reply; empty when there is none or it is not UTF-8. */
    juce::String location() const
    {
        return isStrictUtf8 (locationBytes.data(), locationBytes.size()) ? juce::String::fromUTF8 (locationBytes.data(), (int) locationBytes.size()) : juce::String();
    }

    const std::string& body() const { return bodyBytes; }

private:
    template <typename Value>
    bool set (CURLoption option, Value value)
    {
        return curl.easySetopt (easy, option, value) == CURLE_OK;
    }

    static size_t receiveBody (char* data, size_t size, size_t count, void* user)
    {
        auto& transfer = *static_cast<CurlTransfer*> (user);
        const size_t numBytes = size * count;

        if (transfer.bodyBytes.size() + numBytes > (size_t) PluginNotifications::maxReplyBytes)
        {
            // Returning less than was given ends the transfer.
            transfer.isOverLimit = true;
            return 0;
        }

        transfer.bodyBytes.append (data, numBytes);
        return numBytes;
    }

    /** One header line (libcurl hands over whole lines), as JUCE's streams split them: the
        name up to ": ", repeated fields joined with ",", a status line starting afresh. */
    static size_t receiveHeader (char* data, size_t size, size_t count, void* user)
    {
        auto& transfer = *static_cast<CurlTransfer*> (user);
        std::string line (data, size * count);

        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();

        const auto separator = line.find (": ");

        if (strncasecmp (line.c_str(), "HTTP/", 5) == 0 && line.find (':') == std::string::npos)
        {
            transfer.locationBytes.clear();
        }
        else if (separator == 8 && strncasecmp (line.data(), "location", 8) == 0)
        {
            if (!transfer.locationBytes.empty())
                transfer.locationBytes += ',';

            transfer.locationBytes += line.substr (separator + 2);
        }

        return size * count;
    }

    const CurlApi& curl;
    CURLM* const multi;
    CURL* const easy;
    bool isAdded = false;
    std::string userAgent;
    std::string bodyBytes;
    std::string locationBytes;
    bool isOverLimit = false;

    JUCE_DECLARE_NON_COPYABLE (CurlTransfer)
};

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
    : newsName (name),
      serverBaseAddress (baseAddress),
      connectionTimeoutMs (timeoutMs),
      settings (SettingsKeys::productName, SettingsKeys::makerName)
{
}

PluginNotifications::~PluginNotifications()
{
    // The transfer looks at the flag between waits of at most pollIntervalMs, so the join is
    // short; joined, the thread runs nothing of the plug-in after the host unloads it.
    stopRequested = true;

    if (worker.joinable())
        worker.join();
}

bool PluginNotifications::isThreadRunning() const noexcept
{
    return working.load();
}

bool PluginNotifications::waitForThreadToExit (int timeoutMs) const
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);

    while (working)
    {
        if (timeoutMs >= 0 && std::chrono::steady_clock::now() >= deadline)
            return false;

        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }

    return true;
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
    else
    {
        RegularFile::createEmpty (cache);
    }

    if (working.exchange (true))
        return;

    if (worker.joinable())
        worker.join();

    try
    {
        worker = std::thread ([this]
                              {
                                  pthread_setname_np (pthread_self(), texts::threadName);
                                  run();
                                  working = false; });
    }
    catch (const std::system_error&)
    {
        working = false;
    }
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

    if (reply.cancelled || stopRequested)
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
    const auto* api = curlApi();

    if (api == nullptr)
        return {{}, texts::noConnection};

    // An empty POST; redirects are followed here, after the address check, never by libcurl.
    CurlTransfer transfer (*api);

    if (!transfer.prepare (address, connectionTimeoutMs))
        return {{}, texts::noConnection};

    const auto outcome = transfer.run (stopRequested);

    if (outcome == CurlTransfer::Outcome::stopped)
        return {{}, {}, true};

    const int status = transfer.status();

    // No answer at all: refused, unreachable, timed out before a reply.
    if (status == 0)
        return {{}, texts::noConnection};

    if (redirect != nullptr && isRedirect (status))
    {
        *redirect = redirectTarget (address, transfer.location());

        if (redirect->isNotEmpty())
            return {};
    }

    if (status != 200)
        return {{}, texts::badStatus + juce::String (status)};

    if (transfer.isTooLarge())
        return {{}, texts::tooLarge};

    // A transfer that ended early (cut off, timed out) is no reply.
    if (outcome != CurlTransfer::Outcome::done)
        return {{}, texts::noConnection};

    Reply reply;
    reply.body.append (transfer.body().data(), transfer.body().size());
    return reply;
}

bool PluginNotifications::replaceCache (const juce::String& replyText)
{
    const juce::File target (settings.newsFile());

    // A pipe, a device or a folder at the cache's place is not replaced.
    if (!RegularFile::mayReplace (target))
        return false;

    // Made here so that the stream opens no link in its place, under a hidden name that no
    // reader of the cache folder takes for a cache.
    const auto temporaryFile = RegularFile::createTemporaryBeside (target);

    if (temporaryFile == juce::File())
        return false;

    const juce::TemporaryFile temporary (target, temporaryFile);
    juce::MemoryOutputStream text;

    // On the disk before it has the cache's name, and the folder after, so that a power loss
    // leaves the old cache or the new one.
    if (!text.writeText (replyText, false, false, "\r\n") || !RegularFile::writeAndSync (temporary.getFile(), text.getData(), text.getDataSize()))
        return false;

    // rename() replaces the target in one step; juce::File::moveFileTo deletes it first, and
    // another instance could find no cache in between.
    const auto* to = target.getFullPathName().toRawUTF8();
    return std::rename (temporary.getFile().getFullPathName().toRawUTF8(), to) == 0 && RegularFile::syncFolderOf (to, RegularFile::syncToDisk);
}
} // namespace tavrin
