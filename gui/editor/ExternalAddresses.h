#pragma once

/** Addresses outside the plug-in that it opens or contacts. */
namespace ExternalAddresses
{
/** The maker's news server: the news file is this followed by its name and ".zbn". */
constexpr const char* newsServer = "https://news.zembrot.com/";
/** The name of this product's news file on the news server. */
constexpr const char* newsName = "quavel";
/** Where a user downloads a newer version. */
constexpr const char* accountPage = "https://www.zembrot.com/account";
} // namespace ExternalAddresses
