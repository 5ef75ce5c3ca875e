#pragma once

/** Addresses outside the plug-in that it opens or contacts. Every one is a fixed https text:
    nothing the user or a file supplies is ever opened from here. */
namespace ExternalAddresses
{
/** The maker's news server: the news file is this followed by its name and ".zbn". */
constexpr const char* newsServer = "https://news.zembrot.com/";
/** The name of this product's news file on the news server. */
constexpr const char* newsName = "quavel";
/** Where a user downloads a newer version. */
constexpr const char* accountPage = "https://www.zembrot.com/account";

/** The product's web page (options menu). */
constexpr const char* webPage = "https://www.zembrot.com/quavel";

/** The maker's pages of the links menu, in menu order. */
constexpr const char* makerSite = "https://www.zembrot.com/";
/** How the links menu writes the maker's site. */
constexpr const char* makerSiteText = "www.zembrot.com";
constexpr const char* discord = "https://discord.gg/zembrot";
constexpr const char* instagram = "https://www.instagram.com/zembrotaudio/";
constexpr const char* bluesky = "https://bsky.app/profile/zembrot.com";
constexpr const char* facebook = "https://www.facebook.com/zembrotaudio";
constexpr const char* youtube = "https://www.youtube.com/@zembrotaudio";
} // namespace ExternalAddresses
