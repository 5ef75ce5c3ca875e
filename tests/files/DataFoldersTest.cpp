/*
 * Tests where the settings store and DataFolders place the maker's data folder on Linux.
 * XDG_DATA_HOME counts only when it is absolute and valid UTF-8; otherwise HOME is used, then the
 * passwd entry's home. Further tests cover a symbolically linked data folder, the subfolders and
 * files below the data folder, and that nothing is created without a usable home. Environment
 * variables and the passwd entry are set for one scope through ScopedEnvironment and ScopedPasswd.
 * SetUp empties the maker folder before each test.
 */
#include "DataFolders.h"
#include "SettingsStore.h"
#include "ScopedPasswd.h"
#include "StateTestSupport.h"

#include <pwd.h>
#include <set>
#include <unistd.h>

namespace fs = std::filesystem;

/** These rules start from a data folder with nothing in it, not even the settings file that
    keeps the news download off (no test here builds a processor). */
class DataFolderRules : public QuavelTest
{
protected:
    // Removes the maker folder with everything in it, including any settings file. The throwing
    // overload is used, so a failure to remove aborts the test.
    void SetUp() override { fs::remove_all (makerFolder()); }
};

TEST_F (DataFolderRules, XdgDataHomeCountsOnlyWhenItIsAnAbsolutePath)
{
    // Both folders lie below the test's data folder; only home is created beforehand. The absolute
    // case then also checks that xdg/<maker> was made by the store.
    const auto home = dataFolder.get() / "home";
    const auto xdg = dataFolder.get() / "xdg";
    fs::create_directories (home);
    const ScopedEnvironment homeVariable ("HOME", home.c_str());

    struct Case
    {
        const char* name;
        std::optional<std::string> xdgValue;
        fs::path expected;
    };
    // Every case except the first falls back to HOME/.local/share. A leading blank already makes a
    // value non-absolute, so values are not trimmed. The last two carry bytes that, as their names
    // say, are not valid UTF-8.
    const Case cases[] = {
        {"absolute", xdg.string(), xdg / "Zembrot"},
        {"relative", std::string ("relative/data"), home / ".local/share/Zembrot"},
        {"blanks only", std::string ("   "), home / ".local/share/Zembrot"},
        {"absolute after a blank", " " + xdg.string(), home / ".local/share/Zembrot"},
        {"empty", std::string(), home / ".local/share/Zembrot"},
        {"unset", std::nullopt, home / ".local/share/Zembrot"},
        {"not UTF-8", xdg.string() + "/Voil\xe0", home / ".local/share/Zembrot"},
        {"an overlong slash", xdg.string() + "/a\xc0\xaf..", home / ".local/share/Zembrot"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const ScopedEnvironment xdgVariable ("XDG_DATA_HOME", c.xdgValue ? c.xdgValue->c_str() : nullptr);

        // A new store per case, so the folder is resolved again under the current environment.
        const SettingsStore store ("Quavel", "Zembrot");
        const auto folder = store.dataFolder().toStdString();

        EXPECT_EQ (fs::path (folder), c.expected);
        EXPECT_TRUE (fs::is_directory (c.expected));
        // Relative to the working folder: a relative XDG value must not be turned into a folder
        // there.
        EXPECT_FALSE (fs::exists ("relative")) << "nothing is created below the working folder";
    }
}

TEST_F (DataFolderRules, WithoutAnAbsoluteHomeThePasswdEntryDecides)
{
    // The real passwd entry, which the lookup falls back to when HOME is unset, empty, blank or
    // relative.
    const passwd* entry = getpwuid (getuid());
    ASSERT_NE (entry, nullptr);
    const auto expected = fs::path (entry->pw_dir) / ".local/share/Zembrot";

    const ScopedEnvironment xdgVariable ("XDG_DATA_HOME", nullptr);

    for (const char* homeValue : {(const char*) nullptr, "", "   ", "relative/home"})
    {
        SCOPED_TRACE (homeValue != nullptr ? homeValue : "unset");
        const ScopedEnvironment homeVariable ("HOME", homeValue);

        // Only the path: the test never creates folders in the real home.
        EXPECT_EQ (fs::path (DataFolders::resolveDataFolderPath ("Zembrot").toStdString()), expected);
    }
}

TEST_F (DataFolderRules, SymbolicLinkedDataFolderResolvesToItsTarget)
{
    const auto elsewhere = dataFolder.get() / "elsewhere";
    fs::create_directories (elsewhere);
    fs::create_directory_symlink (elsewhere, makerFolder());

    // Settings written through the link land in the target, and the link itself stays a link.
    SettingsStore store ("Quavel", "Zembrot");
    EXPECT_EQ (fs::path (store.dataFolder().toStdString()), elsewhere);

    store.setProductDouble ("WindowSize", 1.5, true);
    EXPECT_TRUE (fs::is_regular_file (elsewhere / "Settings" / "Quavel.zbs"));
    EXPECT_TRUE (fs::is_symlink (makerFolder()));
}

TEST_F (DataFolderRules, ALinkWhoseTargetIsNotUtf8IsFollowedByTheSystemAndKeptAsItIs)
{
    const auto elsewhere = dataFolder.get() / "Voil\xe0";
    fs::create_directories (elsewhere);
    // The link target is a relative name, which the system resolves against the folder that holds
    // the link.
    fs::create_directory_symlink ("Voil\xe0", makerFolder());

    SettingsStore store ("Quavel", "Zembrot");
    // The target name is not valid UTF-8, so the store reports the link's own path and leaves
    // resolving it to the system.
    EXPECT_EQ (fs::path (store.dataFolder().toStdString()), makerFolder());

    store.setProductDouble ("WindowSize", 1.5, true);
    EXPECT_TRUE (fs::is_regular_file (elsewhere / "Settings" / "Quavel.zbs"));
}

TEST_F (DataFolderRules, FoldersAndFilesHaveTheirPlacesBelowTheDataFolder)
{
    // Names with a space in them; productName and makerName come back without the space.
    const SettingsStore store ("Qua vel", "Zem brot");
    EXPECT_EQ (store.productName, "Quavel");
    EXPECT_EQ (store.makerName, "Zembrot");

    const auto d = makerFolder();

    struct Case
    {
        const char* name;
        juce::String path;
        fs::path expected;
        bool created;
    };
    // The created flag records which accessors make their folder as a side effect. The samples
    // folder is only made by ensureSamplesFolder, and file accessors create nothing.
    const Case cases[] = {
        {"presets", store.presetsFolder(), d / "Presets" / "Quavel", true},
        {"samples", store.samplesFolder(), d / "Samples" / "Quavel", false},
        {"settings", store.settingsFolder(), d / "Settings", true},
        {"languages", store.languagesFolder (false), d / "Languages" / "Quavel", true},
        {"temp", store.tempFolder(), d / "Temp", true},
        {"news", store.newsFolder(), d / "Temp" / "News", true},
        {"product settings", store.productSettingsFile(), d / "Settings" / "Quavel.zbs", false},
        {"maker-wide settings", store.globalSettingsFile(), d / "Settings" / "Zembrot.zbs", false},
        {"news file", store.newsFile(), d / "Temp" / "News" / "Quavel.zbn", false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (fs::path (c.path.toStdString()), c.expected);
        // Compared with the flag, so an accessor that starts or stops creating its folder fails
        // the test.
        EXPECT_EQ (fs::exists (c.expected), c.created);
    }
}

namespace
{
/** Every path below root, so that a test can see what a step created. */
std::set<fs::path> treeBelow (const fs::path& root)
{
    // The root itself is not included. By default the iterator does not follow symbolic links and
    // throws on errors.
    std::set<fs::path> paths;

    for (const auto& entry : fs::recursive_directory_iterator (root))
        paths.insert (entry.path());

    return paths;
}

/** Runs in the folder given for one scope, so that what a relative path creates shows there. */
class ScopedWorkingFolder
{
public:
    // Changes the process-wide working folder until the destructor puts the previous one back.
    explicit ScopedWorkingFolder (const fs::path& folder)
        : previous (fs::current_path())
    {
        fs::current_path (folder);
    }

    ~ScopedWorkingFolder() { fs::current_path (previous); }

private:
    fs::path previous;
};
} // namespace

TEST_F (DataFolderRules, AHomeThatIsRelativeMissingOrNotUtf8IsPassedOverAndWithoutOneNothingIsCreated)
{
    // Each home exists beforehand, so a case whose home is missing has to name a path below root
    // that was never made. The two last names carry bytes that are not valid UTF-8.
    const auto root = dataFolder.get() / "homes";
    const auto work = root / "work";
    const auto passwdHome = root / "passwd-home";
    const auto goodHome = root / "good-home";
    const auto latin1Home = root / "n\xe0";
    const auto latin1PasswdHome = root / "p\xc0\x41";

    for (const auto& folder : {work, passwdHome, goodHome, latin1Home, latin1PasswdHome})
        fs::create_directories (folder);

    const ScopedEnvironment xdgVariable ("XDG_DATA_HOME", nullptr);
    // With work as the working folder, anything created from a relative HOME or passwd home would
    // appear below root, where treeBelow sees it.
    const ScopedWorkingFolder inWork (work);

    struct Case
    {
        const char* name;
        std::optional<std::string> home;
        fs::path passwdHomeValue;
        fs::path expected; // empty: no data folder at all
    };
    // Each case gives HOME, then the passwd home, then the expected data folder. A relative,
    // non-UTF-8 or missing HOME falls through to the passwd home, and when both are unusable there
    // is no data folder.
    const Case cases[] = {
        {"a usable HOME", goodHome.string(), passwdHome, goodHome / ".local/share/Zembrot"},
        {"a relative HOME", std::string ("relhome"), passwdHome, passwdHome / ".local/share/Zembrot"},
        {"a HOME that is not UTF-8", latin1Home.string(), passwdHome, passwdHome / ".local/share/Zembrot"},
        {"a HOME that does not exist", (root / "gone").string(), passwdHome, passwdHome / ".local/share/Zembrot"},
        {"HOME unset", std::nullopt, passwdHome, passwdHome / ".local/share/Zembrot"},
        {"relative HOME and passwd home", std::string ("relhome"), "relative-home", {}},
        {"neither is UTF-8", latin1Home.string(), latin1PasswdHome, {}},
        {"neither exists", (root / "gone").string(), root / "gone-too", {}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Replaces this user's passwd line with one whose home is the case's value. Where that
        // cannot be arranged, the test is skipped with the reason.
        const ScopedPasswd passwd (root.parent_path() / "passwd", ScopedPasswd::lineForThisUser (c.passwdHomeValue.string()));

        if (!passwd.isActive())
            GTEST_SKIP() << passwd.why();

        const ScopedEnvironment homeVariable ("HOME", c.home ? c.home->c_str() : nullptr);
        // Snapshot of root before the store runs, to find out afterwards what it created.
        const auto before = treeBelow (root);

        // Each of these calls could write a file or make a folder: saving a product and a global
        // setting, the presets folder, the samples folder and the news file.
        SettingsStore store ("Quavel", "Zembrot");
        store.setProductDouble ("WindowSize", 1.5, true);
        store.setGlobalBool ("ZB-pn1", false, true);
        const auto presets = store.presetsFolder();
        store.ensureSamplesFolder();
        store.newsFile();

        // The settings hold in memory whether or not they reach a file.
        EXPECT_EQ (store.getProductDouble ("WindowSize", 0.0), 1.5);
        EXPECT_EQ (fs::path (store.dataFolder().toStdString()), c.expected);

        for (const auto& path : treeBelow (root))
        {
            if (before.count (path) == 0)
            {
                EXPECT_FALSE (c.expected.empty()) << "created without a home: " << path;
                // The data folder and the folders on the way to it, nothing else.
                const auto isOnTheWay = c.expected.string().rfind (path.string(), 0) == 0 || path.string().rfind (c.expected.string(), 0) == 0;
                EXPECT_TRUE (isOnTheWay) << "created outside the data folder: " << path;
            }
        }

        // Without a data folder, the presets folder path is empty.
        if (c.expected.empty())
            EXPECT_TRUE (presets.isEmpty()) << "no presets folder, so the preset menu lists nothing";
        else
            EXPECT_TRUE (fs::is_regular_file (c.expected / "Settings" / "Quavel.zbs"));

        // Removes what the case made under the two reusable homes, so the next case starts without
        // them. The error_code overload does not throw when nothing is there.
        std::error_code ignored;
        fs::remove_all (passwdHome / ".local", ignored);
        fs::remove_all (goodHome / ".local", ignored);
    }
}
