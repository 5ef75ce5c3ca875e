#pragma once

/** The fixed texts of the news file and of the notice it can raise. */
namespace NewsFeedTexts
{
/** The news file's root element, matched without regard to letter case. */
constexpr const char* rootTag = "ZembrotNews";
constexpr const char* versionAttribute = "version";
constexpr const char* identifierAttribute = "id";
/** An identifier holding this lights the bell's badge. */
constexpr const char* badgeMark = "badge";

constexpr const char* ownVersion = "1.0.0";
constexpr const char* updateTitle = "New Version Available: v.";
constexpr const char* updateText = "Log in to your account to download the new version.";

constexpr const char* newsExtension = ".zbn";
constexpr const char* threadName = "ZembrotPN";

// Why the last download failed; nothing shows these.
constexpr const char* noConnection = "The news server could not be reached.";
constexpr const char* refusedAddress = "The news address is not an allowed address.";
constexpr const char* badStatus = "The news server answered with status ";
constexpr const char* tooLarge = "The news reply is larger than allowed.";
constexpr const char* notNews = "The news reply is not a news file.";
constexpr const char* cacheNotWritten = "The news cache could not be written.";
} // namespace NewsFeedTexts
