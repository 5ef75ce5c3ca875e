#pragma once

/** The fixed texts of the notifications panel and of the bell's fallback rows. */
namespace NotificationTexts
{
/** An extra text holding this (any letter case) gives a row the download icon: the news
    file's identifier of an update notice carries it. */
constexpr const char* downloadMark = "update";

/** The extra text of both fallback rows; it gives them the blank-face icon. */
constexpr const char* fallbackExtra = "nothing-new";

/** The row shown when notifications are on and the service holds none. */
constexpr const char* nothingNewTitle = "You are up to date";
constexpr const char* nothingNewText = "There is no news. Updates will show up here.";

/** The row shown when notifications are switched off in the options menu. */
constexpr const char* switchedOffTitle = "Notifications are off";
constexpr const char* switchedOffText = "Turn them on in the options menu to hear of updates.";

/** The link of a row that opens nothing. */
constexpr const char* noLink = "#";

constexpr const char* downloadIcon = "download_svg";
constexpr const char* fallbackIcon = "mehblank_svg";
constexpr const char* newsIcon = "newspaper_svg";
} // namespace NotificationTexts
