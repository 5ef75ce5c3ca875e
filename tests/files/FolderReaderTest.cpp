/*
 * Tests the folder-listing reader and its static helpers. A reader made from a path hands out
 * entries through `next` until it returns false, and then reports how many names it left out. Only
 * names that are strict UTF-8 are handed out. Symlinks keep their link flag but take the kind of
 * what they lead to. The helpers turn a link's target into text, decide whether a real path lies
 * within a root, and check a proposed entry name.
 */
#include "FolderReader.h"
#include "TempDataFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <tuple>

namespace fs = std::filesystem;

namespace
{
/** Every entry a reader hands out, as (name, kind, is a link). */
std::set<std::tuple<std::string, FolderReader::Kind, bool>> listingOf (const fs::path& folder, int& numLeftOut)
{
    // A set makes the comparison ignore the order in which the reader hands out entries.
    std::set<std::tuple<std::string, FolderReader::Kind, bool>> entries;
    FolderReader reader (juce::String (folder.string()));
    FolderReader::Entry entry;

    // `next` fills the same `entry` on each call, so each field is copied out before the following
    // call.
    while (reader.next (entry))
        entries.insert ({entry.name.toStdString(), entry.kind, entry.isLink});

    // Asked only once the loop has drained the reader.
    numLeftOut = reader.getNumNamesLeftOut();
    return entries;
}
} // namespace

TEST (FolderReader, HandsOutOnlyStrictUtf8NamesWithTheKindTheirLinksLeadTo)
{
    TempDataFolder data;
    const auto folder = data.get() / "listed";
    // "sub" is listed itself and is also the target of the "to sub" link, so the folder kind
    // appears twice, once with the link flag.
    fs::create_directories (folder / "sub");
    std::ofstream (folder / "file.zbp");
    std::ofstream (folder / "Voil\xc3\xa0.zbp");
    fs::create_directory_symlink (folder / "sub", folder / "to sub");
    fs::create_symlink (folder / "file.zbp", folder / "to file");
    // The target does not exist, so the expected kind is other while the entry is still flagged as
    // a link.
    fs::create_symlink (folder / "missing", folder / "dangling");
    // A pipe is neither file nor folder and is expected as `Kind::other`; `mkfifo` returns 0 on
    // success.
    ASSERT_EQ (mkfifo ((folder / "pipe").c_str(), 0600), 0);

    // A lead byte alone, C0 before a letter, a lone continuation byte, an overlong "/", a surrogate.
    const std::string badNames[] = {"\xe0", "C\xc0\x41", "\x80", "a\xc0\xaf\x62", "s\xed\xa0\x80"};

    // Each bad string yields one file and one folder, so 5 strings give the 10 left-out names
    // checked below.
    for (const auto& bad : badNames)
    {
        std::ofstream (folder / (bad + ".zbp"));
        fs::create_directories (folder / ("dir " + bad));
    }

    using Kind = FolderReader::Kind;
    const std::set<std::tuple<std::string, Kind, bool>> expected{
        {"sub", Kind::folder, false},
        {"file.zbp", Kind::file, false},
        {"Voil\xc3\xa0.zbp", Kind::file, false},
        {"to sub", Kind::folder, true},
        {"to file", Kind::file, true},
        {"dangling", Kind::other, true},
        {"pipe", Kind::other, false},
    };
    int numLeftOut = -1;
    EXPECT_EQ (listingOf (folder, numLeftOut), expected);
    EXPECT_EQ (numLeftOut, 2 * (int) std::size (badNames));

    // A folder that does not exist lists as empty rather than failing the test.
    EXPECT_TRUE (listingOf (data.get() / "missing", numLeftOut).empty());
}

TEST (FolderReader, LinkTargetsBecomeTextOnlyWhenStrictUtf8)
{
    TempDataFolder data;
    const auto folder = data.get();

    struct Case
    {
        const char* what;
        std::string target;
        const char* expected;
    };
    // A target that is strict UTF-8 comes back exactly as stored, whether absolute or relative,
    // with no resolution; any other target comes back empty.
    const Case cases[] = {
        {"absolute", "/usr/share", "/usr/share"},
        {"relative", "../a b/c", "../a b/c"},
        {"a byte E0", "../Voil\xe0", ""},
        {"an overlong slash", "..\xc0\xaf\x65tc", ""},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto link = folder / ("link " + std::string (c.what));
        // `create_symlink` does not need the target to exist, so only the stored target text
        // matters here.
        fs::create_symlink (c.target, link);
        EXPECT_EQ (FolderReader::linkTargetOf (juce::String (link.string())), juce::String (c.expected));
    }

    std::ofstream (folder / "plain");
    // A regular file gives the same empty string as a refused target.
    EXPECT_EQ (FolderReader::linkTargetOf (juce::String ((folder / "plain").string())), juce::String()) << "no link";
}

TEST (FolderReader, RealPathsLieWithinARootOnlyBelowIt)
{
    struct Case
    {
        std::string path, root;
        bool isWithin;
    };
    // Within means equal to the root or below it at a component boundary, so "/a/bc" is not within
    // "/a/b". The root "/" holds everything, and an empty path or root matches nothing.
    const Case cases[] = {
        {"/a/b", "/a/b", true},
        {"/a/b/c", "/a/b", true},
        {"/a/bc", "/a/b", false},
        {"/a", "/a/b", false},
        {"/", "/a", false},
        {"/anything", "/", true},
        {"", "/a", false},
        {"/a", "", false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.path + " in " + c.root);
        EXPECT_EQ (FolderReader::liesWithin (c.path, c.root), c.isWithin);
    }
}

TEST (FolderReader, UsableNamesAreOneEntryNameOfStrictUtf8WithoutControlCharacters)
{
    struct Case
    {
        juce::String name;
        bool isUsable;
    };
    // The length bound sits between 255 and 256 characters. The names are ASCII, so bytes and
    // characters agree.
    const Case cases[] = {
        {"Warm", true},
        {juce::String::fromUTF8 ("Voil\xc3\xa0 - my favourite"), true},
        {".hidden", true},
        {juce::String::repeatedString ("x", 255), true},
        {juce::String::repeatedString ("x", 256), false},
        {"", false},
        {".", false},
        {"..", false},
        {"a/b", false},
        {"tab\there", false},
        {"del\x7f", false},
        {"Bad" + juce::String::charToString ((juce::juce_wchar) 0xd800), false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (FolderReader::isUsableName (c.name), c.isUsable);
    }
}
