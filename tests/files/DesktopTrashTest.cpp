/*
 * Tests DesktopTrash, which moves a file into the user's trash as a file under files/ and a
 * .trashinfo record under info/, in the freedesktop.org trash layout. It covers concurrent moves
 * of files with the same name, names already taken by other programs, and the record's contents
 * and permissions. It also covers moves from another file system, which go through a copy and
 * syncs, the fall-back when XDG_DATA_HOME or the home is unusable, and name clashes with
 * percent-encoded paths. CrossDeviceMove drives moveToTrashSyncingWith with a sync function that
 * records each call and can be made to fail on a chosen one.
 */
#include "DesktopTrash.h"
#include "ScopedEnvironment.h"
#include "ScopedPasswd.h"
#include "TempDataFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
/** A trash record's lines, empty where a line is missing. */
struct TrashRecord
{
    juce::String header, path, deletionDate;
    int numLines = 0;
};

// Blank lines are dropped first, so the header is the first non-blank line and numLines counts
// only non-blank lines. A missing file reads as empty text, which leaves every field empty.
TrashRecord readRecord (const juce::File& record)
{
    juce::StringArray lines;
    lines.addLines (record.loadFileAsString());
    lines.removeEmptyStrings();

    TrashRecord result;
    result.numLines = lines.size();
    result.header = lines[0];

    for (const auto& line : lines)
    {
        // The value is everything after the first '='; when a key repeats, the last occurrence
        // wins.
        if (line.startsWith ("Path="))
            result.path = line.fromFirstOccurrenceOf ("=", false, false);
        else if (line.startsWith ("DeletionDate="))
            result.deletionDate = line.fromFirstOccurrenceOf ("=", false, false);
    }
    return result;
}

juce::File makeFile (const juce::File& file, const juce::String& text)
{
    // Failures are recorded without stopping, and the file is returned either way.
    EXPECT_TRUE (file.getParentDirectory().createDirectory());
    EXPECT_TRUE (file.replaceWithText (text));
    return file;
}

mode_t modeOf (const juce::File& file)
{
    struct stat status = {};
    EXPECT_EQ (::stat (file.getFullPathName().toRawUTF8(), &status), 0) << file.getFullPathName();
    // Keeps the permission, setuid, setgid and sticky bits and drops the file-type bits, so a
    // private folder gives 0700.
    return status.st_mode & 07777;
}

juce::File trashFiles()
{
    // Asked for anew on each call, so these helpers follow whatever environment is in force at
    // that moment.
    return DesktopTrash::getTrashFolder().getChildFile ("files");
}
juce::File trashInfo()
{
    return DesktopTrash::getTrashFolder().getChildFile ("info");
}

/** The seconds since the epoch of a local time written as YYYY-MM-DDThh:mm:ss, or -1 when the
    text is not exactly that. */
std::time_t parseLocalTime (const juce::String& text)
{
    // Separators must sit at fixed positions; for example, "2020-01-02T03:04:05" has 19
    // characters, '-' at 4 and 7, 'T' at 10 and ':' at 13 and 16.
    if (text.length() != 19 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' || text[16] != ':')
        return -1;

    for (const int digit : {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18})
        if (!juce::CharacterFunctions::isDigit (text[digit]))
            return -1;

    std::tm local = {};
    local.tm_year = text.substring (0, 4).getIntValue() - 1900;
    local.tm_mon = text.substring (5, 7).getIntValue() - 1;
    local.tm_mday = text.substring (8, 10).getIntValue();
    local.tm_hour = text.substring (11, 13).getIntValue();
    local.tm_min = text.substring (14, 16).getIntValue();
    local.tm_sec = text.substring (17, 19).getIntValue();
    // -1 lets mktime work out whether daylight saving applies to that local time.
    local.tm_isdst = -1;
    return std::mktime (&local);
}
/** True when /dev/shm lies on another file system than the test's data folder, so that a move
    from there to the trash is a copy. */
bool isSharedMemoryAnotherFileSystem (const TempDataFolder& folder)
{
    struct stat shmStatus = {}, dataStatus = {};
    // False when either stat fails, so the tests that depend on it skip rather than fail.
    return ::stat ("/dev/shm", &shmStatus) == 0 && ::stat (folder.get().c_str(), &dataStatus) == 0 && shmStatus.st_dev != dataStatus.st_dev;
}

/** A folder of its own on /dev/shm for one test, removed afterwards. The name is made and taken
    in one step: test processes run side by side (this suite's and other builds'), and a name
    that is looked up free and then created can be taken by two of them at once. */
class SharedMemoryFolder
{
public:
    SharedMemoryFolder()
    {
        std::string pattern = "/dev/shm/quavel-trash-test-XXXXXX";

        // mkdtemp fills in the XXXXXX and creates the folder in one step. On failure, folder stays
        // an empty File.
        if (::mkdtemp (pattern.data()) != nullptr)
            folder = juce::File (pattern);
    }

    ~SharedMemoryFolder()
    {
        // Deletes only a folder that was actually made.
        if (folder != juce::File())
            folder.deleteRecursively();
    }

    SharedMemoryFolder (const SharedMemoryFolder&) = delete;
    SharedMemoryFolder& operator= (const SharedMemoryFolder&) = delete;

    /** The folder, or an empty File when none could be made. */
    const juce::File& get() const { return folder; }

private:
    juce::File folder;
};

/** A file or folder as the kernel knows it, whatever name or descriptor reaches it. */
struct Identity
{
    dev_t device = 0;
    ino_t inode = 0;

    bool operator== (const Identity& other) const { return device == other.device && inode == other.inode; }
};

Identity identityOf (const juce::File& file)
{
    struct stat status = {};
    EXPECT_EQ (::stat (file.getFullPathName().toRawUTF8(), &status), 0) << file.getFullPathName();
    return {status.st_dev, status.st_ino};
}

/** A preset on /dev/shm, trashed to the test's data folder through a sync that fails on one call
    (counted from 0; -1 for none) and otherwise syncs for real. It records what each call was
    given and whether the preset was still in place then. */
struct CrossDeviceMove
{
    struct Sync
    {
        Identity synced;
        bool wasOriginalInPlace;
    };

    // The members are constructed before this body runs, so source already holds its folder and
    // syncs is ready for the lambda, which captures this.
    explicit CrossDeviceMove (int failingCall)
    {
        EXPECT_NE (source.get(), juce::File());
        original = makeFile (source.get().getChildFile ("Take.zbp"), "from another disk");
        moved = DesktopTrash::moveToTrashSyncingWith (original, [this, failingCall] (int fd)
                                                      {
                                                          struct stat status = {};
                                                          EXPECT_EQ (::fstat (fd, &status), 0);
                                                          // fstat on the descriptor identifies which file or
                                                          // folder is being synced, recorded together with
                                                          // whether the original still exists at that moment.
                                                          syncs.push_back ({{status.st_dev, status.st_ino}, original.existsAsFile()});

                                                          // syncs.size() - 1 is the index of the current call,
                                                          // so failingCall 2 fails the third sync. That call
                                                          // reports EIO and returns -1 in the way fsync
                                                          // reports failure.
                                                          if ((int) syncs.size() - 1 == failingCall)
                                                          {
                                                              errno = EIO;
                                                              return -1;
                                                          }
                                                          return ::fsync (fd); });
    }

    const SharedMemoryFolder source;
    juce::File original;
    std::vector<Sync> syncs;
    bool moved = false;
};
} // namespace

TEST (DesktopTrashMove, TwoPresetsOfTheSameNameTrashedConcurrentlyEachKeepTheirOwnPlaceAndRecord)
{
    TempDataFolder folder;
    const juce::File root (folder.get().string());
    const juce::File originals[] = {root.getChildFile ("Presets/One/Take.zbp"), root.getChildFile ("Presets/Two/Take.zbp")};
    constexpr int numRounds = 200;

    // Stops after the first failing round, so one fault does not repeat 200 times.
    for (int round = 0; round < numRounds && !::testing::Test::HasFailure(); ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round));
        // An empty trash each round, so both moves want "Take.zbp" and race for the folders too.
        DesktopTrash::getTrashFolder().deleteRecursively();
        juce::String contents[2];

        for (int i = 0; i < 2; ++i)
        {
            // Contents unique to each file and round, so every trashed file can be matched to its
            // original.
            contents[i] = originals[i].getFullPathName() + " " + juce::String (round);
            makeFile (originals[i], contents[i]);
        }

        std::atomic<int> numReady{0};
        bool moved[2] = {false, false};
        // Both threads spin until the other is ready, so the two moves start as close together as
        // possible.
        const auto trashOne = [&] (int i)
        {
            ++numReady;
            while (numReady.load() < 2)
                std::this_thread::yield();
            moved[i] = DesktopTrash::moveToTrash (originals[i]);
        };
        std::thread first (trashOne, 0), second (trashOne, 1);
        first.join();
        second.join();

        const auto trashed = trashFiles().findChildFiles (juce::File::findFiles, false);
        const auto records = trashInfo().findChildFiles (juce::File::findFiles, false);
        // Only files reported as moved may be in the trash; a move that reports failure must leave
        // its original untouched.
        EXPECT_EQ (trashed.size(), (int) moved[0] + (int) moved[1]);
        EXPECT_EQ (records.size(), trashed.size()) << "one record per file";

        for (int i = 0; i < 2; ++i)
        {
            SCOPED_TRACE (originals[i].getFullPathName());

            if (!moved[i])
            {
                EXPECT_EQ (originals[i].loadFileAsString(), contents[i]) << "a file that was not moved is still in place";
                continue;
            }

            EXPECT_FALSE (originals[i].exists());
            int numHolding = 0;

            for (const auto& file : trashed)
            {
                if (file.loadFileAsString() != contents[i])
                    continue;

                ++numHolding;
                // The record's name is the trashed file's name with .trashinfo appended.
                EXPECT_EQ (readRecord (trashInfo().getChildFile (file.getFileName() + ".trashinfo")).path, originals[i].getFullPathName()) << file.getFileName();
            }

            EXPECT_EQ (numHolding, 1) << "the file is in the trash once, with a record naming where it was";
        }
    }
}

TEST (DesktopTrashMove, TheTrashFoldersItCreatesArePrivateToTheUser)
{
    TempDataFolder folder;
    // A data folder that does not exist yet: the folders made on the way are private as well.
    const auto dataHome = juce::File (folder.get().string()).getChildFile ("new/share");
    const ScopedEnvironment newDataHome ("XDG_DATA_HOME", dataHome.getFullPathName().toRawUTF8());
    const auto file = makeFile (juce::File (folder.get().string()).getChildFile ("Presets/Take.zbp"), "take");

    EXPECT_TRUE (DesktopTrash::moveToTrash (file));
    const auto trash = DesktopTrash::getTrashFolder();
    EXPECT_EQ (trash.getParentDirectory(), dataHome);

    for (const auto& created : {dataHome.getParentDirectory(), dataHome, trash, trashFiles(), trashInfo()})
    {
        SCOPED_TRACE (created.getFullPathName());
        EXPECT_EQ (modeOf (created), (mode_t) 0700);
    }
}

TEST (DesktopTrashMove, WhatOtherProgramsLeftInTheTrashUnderThePresetsNameIsNeverReplaced)
{
    TempDataFolder folder;
    const juce::File root (folder.get().string());
    // A record whose file is gone, and a file whose record is gone: both names stay theirs.
    const auto strayRecord = makeFile (trashInfo().getChildFile ("Take.zbp.trashinfo"), "[Trash Info]\nPath=/elsewhere/Take.zbp\nDeletionDate=2020-01-02T03:04:05\n");
    const auto strayFile = makeFile (trashFiles().getChildFile ("Take (2).zbp"), "another program's file");
    const auto strayRecordText = strayRecord.loadFileAsString();
    const auto original = makeFile (root.getChildFile ("Presets/Take.zbp"), "mine");

    ASSERT_TRUE (DesktopTrash::moveToTrash (original));

    EXPECT_EQ (strayRecord.loadFileAsString(), strayRecordText);
    EXPECT_EQ (strayFile.loadFileAsString(), "another program's file");
    EXPECT_FALSE (trashInfo().getChildFile ("Take (2).zbp.trashinfo").exists()) << "the name whose file stood there was given up";
    EXPECT_EQ (trashFiles().getChildFile ("Take (3).zbp").loadFileAsString(), "mine");
    EXPECT_EQ (readRecord (trashInfo().getChildFile ("Take (3).zbp.trashinfo")).path, original.getFullPathName());
    EXPECT_FALSE (trashFiles().getChildFile ("Take.zbp").exists());
}

TEST (DesktopTrashMove, TheRecordSaysWhereTheFileWasAndWhenInLocalTime)
{
    TempDataFolder folder;
    const auto original = makeFile (juce::File (folder.get().string()).getChildFile ("Presets/Take.zbp"), "take");
    // Second bounds around the move. The record has one-second resolution, so one second of slack
    // is allowed on each side.
    const auto before = std::time (nullptr);

    ASSERT_TRUE (DesktopTrash::moveToTrash (original));

    const auto after = std::time (nullptr);
    const auto record = readRecord (trashInfo().getChildFile ("Take.zbp.trashinfo"));
    // Exactly three lines: the header, Path and DeletionDate.
    EXPECT_EQ (record.numLines, 3);
    EXPECT_EQ (record.header, "[Trash Info]");
    EXPECT_EQ (record.path, original.getFullPathName());
    const auto deleted = parseLocalTime (record.deletionDate);
    ASSERT_NE (deleted, (std::time_t) -1) << "YYYY-MM-DDThh:mm:ss, got " << record.deletionDate;
    EXPECT_GE (deleted, before - 1) << record.deletionDate;
    EXPECT_LE (deleted, after + 1) << record.deletionDate;
}

TEST (DesktopTrashMove, AFileOnAnotherFileSystemIsCopiedWithItsModeAndTimesThenRemoved)
{
    TempDataFolder folder;

    if (!isSharedMemoryAnotherFileSystem (folder))
        GTEST_SKIP() << "no second file system at /dev/shm";

    const SharedMemoryFolder source;
    ASSERT_NE (source.get(), juce::File());
    const auto original = makeFile (source.get().getChildFile ("Take.zbp"), "from another disk");
    // A mode and modification time that differ from the defaults, so the test can tell whether the
    // copy carried them over; times are compared in whole seconds.
    ASSERT_EQ (::chmod (original.getFullPathName().toRawUTF8(), 0640), 0);
    const auto modified = juce::Time (2021, 4, 5, 6, 7, 8);
    ASSERT_TRUE (original.setLastModificationTime (modified));

    const bool moved = DesktopTrash::moveToTrash (original);
    const auto trashed = trashFiles().getChildFile ("Take.zbp");
    const bool originalLeft = original.exists();
    const auto trashedText = trashed.loadFileAsString();
    const auto trashedModified = trashed.getLastModificationTime();

    ASSERT_TRUE (moved);
    EXPECT_FALSE (originalLeft);
    EXPECT_EQ (trashedText, "from another disk");
    EXPECT_EQ (modeOf (trashed), (mode_t) 0640);
    EXPECT_EQ (trashedModified.toMilliseconds() / 1000, modified.toMilliseconds() / 1000);
    EXPECT_EQ (readRecord (trashInfo().getChildFile ("Take.zbp.trashinfo")).path, original.getFullPathName());
}

TEST (DesktopTrashMove, ACopyToAnotherFileSystemAndItsRecordReachTheDiskBeforeTheOriginalIsRemoved)
{
    TempDataFolder folder;

    if (!isSharedMemoryAnotherFileSystem (folder))
        GTEST_SKIP() << "no second file system at /dev/shm";

    // -1: no sync fails.
    const CrossDeviceMove move (-1);
    ASSERT_TRUE (move.moved);
    EXPECT_FALSE (move.original.exists());
    const auto trashed = trashFiles().getChildFile ("Take.zbp");
    EXPECT_EQ (trashed.loadFileAsString(), "from another disk");

    // The copy, the files folder, the record and the info folder must each have been synced while
    // the original still existed, which means the original is removed only after all four syncs.
    for (const auto& needed : {trashed, trashFiles(), trashInfo().getChildFile ("Take.zbp.trashinfo"), trashInfo()})
    {
        SCOPED_TRACE (needed.getFullPathName());
        const auto identity = identityOf (needed);
        const auto sync = std::find_if (move.syncs.begin(), move.syncs.end(), [&identity] (const CrossDeviceMove::Sync& s)
                                        { return s.synced == identity; });
        ASSERT_NE (sync, move.syncs.end()) << "synced";
        EXPECT_TRUE (sync->wasOriginalInPlace) << "synced while the original was still in place";
    }
}

TEST (DesktopTrashMove, ACopyToAnotherFileSystemThatCannotBeSyncedKeepsTheOriginalAndLeavesNothingInTheTrash)
{
    TempDataFolder folder;

    if (!isSharedMemoryAnotherFileSystem (folder))
        GTEST_SKIP() << "no second file system at /dev/shm";

    // The copy, its folder, the record and its folder: each sync in turn fails.
    for (int failingCall = 0; failingCall < 4; ++failingCall)
    {
        SCOPED_TRACE ("failing sync " + std::to_string (failingCall));
        // The EXPECT_GT below confirms that the failing call was reached. After the failure, the
        // original is intact and both trash folders are empty again.
        const CrossDeviceMove move (failingCall);

        EXPECT_FALSE (move.moved);
        EXPECT_GT ((int) move.syncs.size(), failingCall);
        EXPECT_EQ (move.original.loadFileAsString(), "from another disk");
        EXPECT_EQ (trashFiles().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
        EXPECT_EQ (trashInfo().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    }
}

TEST (DesktopTrashMove, AnXdgDataHomeThatIsNotUtf8OrRelativeLeavesTheTrashBelowTheCheckedHome)
{
    TempDataFolder folder;
    const juce::File root (folder.get().string());
    const auto home = root.getChildFile ("home");
    ASSERT_TRUE (home.createDirectory().wasOk());
    const ScopedEnvironment homeVariable ("HOME", home.getFullPathName().toRawUTF8());
    const auto latin1 = folder.get().string() + "/Voil\xe0";

    // A value that is not valid UTF-8 and a relative value are both passed over in favour of
    // HOME/.local/share.
    for (const auto* dataHome : {latin1.c_str(), "relative/share"})
    {
        SCOPED_TRACE (dataHome);
        const ScopedEnvironment dataHomeVariable ("XDG_DATA_HOME", dataHome);
        const auto file = makeFile (root.getChildFile ("Presets/Take.zbp"), "take");

        ASSERT_TRUE (DesktopTrash::moveToTrash (file));
        EXPECT_FALSE (file.exists());
        const auto trashed = home.getChildFile (".local/share/Trash/files/Take.zbp");
        EXPECT_EQ (trashed.loadFileAsString(), "take");
        EXPECT_TRUE (trashed.deleteFile());
        // Removes the trashed file and its record, so the next value again produces the plain name
        // "Take.zbp".
        EXPECT_TRUE (home.getChildFile (".local/share/Trash/info/Take.zbp.trashinfo").deleteFile());
    }
}

TEST (DesktopTrashMove, WithoutAUsableHomeNothingIsMovedOrCreated)
{
    TempDataFolder folder;
    const auto root = folder.get();
    // The passwd home names a folder that does not exist, and HOME below is relative, so no usable
    // home remains.
    const ScopedPasswd passwd (root / "passwd", ScopedPasswd::lineForThisUser ((root / "gone").string()));

    if (!passwd.isActive())
        GTEST_SKIP() << passwd.why();

    const ScopedEnvironment dataHomeVariable ("XDG_DATA_HOME", nullptr);
    const ScopedEnvironment homeVariable ("HOME", "relhome");
    const auto file = makeFile (juce::File (root.string()).getChildFile ("Presets/Take.zbp"), "take");

    EXPECT_EQ (DesktopTrash::getTrashFolder(), juce::File());
    EXPECT_FALSE (DesktopTrash::moveToTrash (file));
    EXPECT_EQ (file.loadFileAsString(), "take");
    EXPECT_FALSE (std::filesystem::exists (root / "gone"));
    EXPECT_FALSE (std::filesystem::exists ("relhome"));
    // An empty trash folder joined with "files" would give "/files".
    EXPECT_FALSE (std::filesystem::exists ("/files")) << "nothing below the empty path";
}

TEST (DesktopTrashMove, FilesOfTheSameNameLandSideBySideWithRecordsOfWhereTheyCameFrom)
{
    TempDataFolder folder;
    const juce::File root (folder.get().string());
    struct Case
    {
        const char* path;
        const char* trashedName;
        const char* recordedPath;
    };
    // Each case gives the path to trash, the name it should get in the trash, and the path
    // recorded in percent-encoded form, with ':' written as %3A and a space as %20. The second
    // file has the same name, so it is expected as "Take 2 (2).zbp".
    const Case cases[] = {
        {"Presets/AC:DC/Take 2.zbp", "Take 2.zbp", "Presets/AC%3ADC/Take%202.zbp"},
        {"Presets/Other/Take 2.zbp", "Take 2 (2).zbp", "Presets/Other/Take%202.zbp"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.path);
        const auto file = root.getChildFile (c.path);
        ASSERT_TRUE (file.create());
        ASSERT_TRUE (DesktopTrash::moveToTrash (file));
        EXPECT_FALSE (file.exists());

        const auto trash = DesktopTrash::getTrashFolder();
        EXPECT_TRUE (trash.getChildFile ("files").getChildFile (c.trashedName).existsAsFile());
        const auto record = trash.getChildFile ("info").getChildFile (juce::String (c.trashedName) + ".trashinfo").loadFileAsString();
        EXPECT_TRUE (record.contains ("\nPath=" + root.getFullPathName() + "/" + c.recordedPath + "\n")) << record;
    }

    // A file that does not exist and a folder are both refused.
    EXPECT_FALSE (DesktopTrash::moveToTrash (root.getChildFile ("Presets/Missing.zbp")));
    EXPECT_FALSE (DesktopTrash::moveToTrash (root.getChildFile ("Presets"))) << "folders are not presets";
}
