#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

/** The names of a folder's entries, sorted, as bytes. */
inline std::vector<std::string> filesIn (const std::filesystem::path& folder)
{
    std::vector<std::string> names;

    for (const auto& entry : std::filesystem::directory_iterator (folder))
        names.push_back (entry.path().filename().string());

    std::sort (names.begin(), names.end());
    return names;
}
