#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

/** A fresh XDG_DATA_HOME for one test, removed afterwards, so no test touches a real user folder.
    Its maker-wide settings file turns the news download off, so that no processor built in it
    contacts the news server; a test about notifications asks for a folder left empty. */
class TempDataFolder
{
public:
    enum class Contents
    {
        notificationsOff,
        empty
    };

    explicit TempDataFolder (Contents contents = Contents::notificationsOff)
    {
        const char* base = std::getenv ("QUAVEL_TEST_TMP");
        std::filesystem::path root = base != nullptr ? base : std::filesystem::temp_directory_path().string();
        std::filesystem::create_directories (root);
        std::string pattern = (root / "xdg-XXXXXX").string();

        if (mkdtemp (pattern.data()) != nullptr)
            path = pattern;

        previous = std::getenv ("XDG_DATA_HOME") != nullptr ? std::getenv ("XDG_DATA_HOME") : "";
        setenv ("XDG_DATA_HOME", path.c_str(), 1);

        if (contents == Contents::notificationsOff)
        {
            const auto settings = path / "Zembrot" / "Settings";
            std::filesystem::create_directories (settings);
            std::ofstream (settings / "Zembrot.zbs") << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                                        "<ZEMBROT_GLOBAL_SETTINGS ZB-pn1=\"0\"/>\n";
        }
    }

    ~TempDataFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all (path, ignored);

        if (previous.empty())
            unsetenv ("XDG_DATA_HOME");
        else
            setenv ("XDG_DATA_HOME", previous.c_str(), 1);
    }

    const std::filesystem::path& get() const { return path; }

private:
    std::filesystem::path path;
    std::string previous;
};
