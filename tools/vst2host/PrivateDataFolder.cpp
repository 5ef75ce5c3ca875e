/*
 * Makes a fresh temporary folder with mkdtemp, writes a fixed global settings file inside it, and
 * points XDG_DATA_HOME at that folder. The destructor puts the variable back and deletes the
 * folder. Any failure leaves its text in failure and returns before the variable is touched.
 */
#include "PrivateDataFolder.h"

#include <stdlib.h>

#include <cstdlib>
#include <fstream>
#include <system_error>

PrivateDataFolder::PrivateDataFolder()
{
    std::error_code error;
    auto pattern = (std::filesystem::temp_directory_path (error) / "quavel-host-data-XXXXXX").string();

    if (error || mkdtemp (pattern.data()) == nullptr)
    {
        failure = "cannot make a temporary data folder for the run";
        return;
    }

    folder = pattern;
    const auto settings = folder / "Zembrot" / "Settings";
    std::filesystem::create_directories (settings, error);
    std::ofstream file (settings / "Zembrot.zbs");
    file << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ZEMBROT_GLOBAL_SETTINGS ZB-pn1=\"0\"/>\n";

    if (error || !file.flush())
    {
        failure = "cannot write the settings of the temporary data folder " + folder.string();
        return;
    }

    if (const char* value = std::getenv ("XDG_DATA_HOME"))
        previous = value, hadPrevious = true;

    setenv ("XDG_DATA_HOME", folder.c_str(), 1);
}

PrivateDataFolder::~PrivateDataFolder()
{
    if (folder.empty())
        return;

    // When construction failed after the folder was made, XDG_DATA_HOME was never set, so it is
    // left as it is rather than unset.
    if (hadPrevious)
        setenv ("XDG_DATA_HOME", previous.c_str(), 1);
    else if (failure.empty())
        unsetenv ("XDG_DATA_HOME");

    std::error_code ignored;
    std::filesystem::remove_all (folder, ignored);
}
