#pragma once

#include "TopBarTexts.h"

/** The fixed texts of the notifications panel. */
namespace NotificationTexts
{
/** An extra text holding this (any letter case) gives a row the download icon: the news
    file's identifier of an update notice carries it. */
constexpr const char* downloadMark = "update";

/** The extra text of the top bar's fallback rows; it gives them the blank-face icon. */
constexpr const char* fallbackExtra = TopBarTexts::blankRowExtra;

constexpr const char* downloadIcon = "download_svg";
constexpr const char* fallbackIcon = "mehblank_svg";
constexpr const char* newsIcon = "newspaper_svg";
} // namespace NotificationTexts
