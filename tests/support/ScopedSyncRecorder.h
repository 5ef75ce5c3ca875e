#pragma once

#include "FolderEntries.h"
#include "RegularFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

/** Puts a recording sync in the place of fsync for every write of the file layer
    (RegularFile::setSyncFunction) for one scope, on every thread. Each call records what it was
    given and, at that moment, which file had the watched name and which entries its folder
    held. The call numbered failingCall (from 0; -1 for none) fails with EIO; the others run
    beforeEachSync, when set, and then sync for real. */
class ScopedSyncRecorder
{
public:
    struct Call
    {
        ino_t synced = 0;
        bool isFolder = false;
        /** The inode that had the watched name then, or 0 for none. */
        ino_t named = 0;
        std::vector<std::string> entries;
    };

    explicit ScopedSyncRecorder (std::filesystem::path watchedFile, int failingCall = -1, std::function<void()> beforeEachSync = {})
        : watched (std::move (watchedFile)), folder (watched.parent_path())
    {
        RegularFile::setSyncFunction ([this, failingCall, beforeEachSync] (int fd)
                                      {
                                          struct stat status = {};
                                          EXPECT_EQ (::fstat (fd, &status), 0);
                                          const std::lock_guard<std::mutex> lock (callsLock);
                                          recorded.push_back ({status.st_ino, S_ISDIR (status.st_mode), inodeOf (watched), filesIn (folder)});

                                          if ((int) recorded.size() - 1 == failingCall)
                                          {
                                              errno = EIO;
                                              return -1;
                                          }

                                          if (beforeEachSync != nullptr)
                                              beforeEachSync();

                                          return ::fsync (fd); });
    }

    ~ScopedSyncRecorder() { RegularFile::setSyncFunction ({}); }

    ScopedSyncRecorder (const ScopedSyncRecorder&) = delete;
    ScopedSyncRecorder& operator= (const ScopedSyncRecorder&) = delete;

    std::vector<Call> calls() const
    {
        const std::lock_guard<std::mutex> lock (callsLock);
        return recorded;
    }

    /** Fails unless the file that has the watched name now was synced before it had that name,
        and its folder afterwards, once it had it and held what it holds now (no temporary
        name). */
    void expectSyncedBeforeAndFolderAfterNaming() const
    {
        const auto file = inodeOf (watched);
        const auto all = calls();
        const auto fileSync = std::find_if (all.begin(), all.end(), [file] (const Call& c)
                                            { return !c.isFolder && c.synced == file; });
        ASSERT_NE (fileSync, all.end()) << "the new file was never synced";
        EXPECT_NE (fileSync->named, file) << "the file was synced only once it had its name";

        const auto folderInode = inodeOf (folder);
        const auto folderSync = std::find_if (fileSync, all.end(), [file, folderInode] (const Call& c)
                                              { return c.isFolder && c.synced == folderInode && c.named == file; });
        ASSERT_NE (folderSync, all.end()) << "the folder was not synced once the file had its name";
        EXPECT_EQ (folderSync->entries, filesIn (folder)) << "the folder was synced before it held what it holds now";
    }

    /** Whether a name in the list is one of the hidden temporary files (".<name>.<random>.tmp"). */
    static bool holdsATemporaryFile (const std::vector<std::string>& names)
    {
        return std::any_of (names.begin(), names.end(), [] (const std::string& name)
                            { return name.size() > 4 && name[0] == '.' && name.compare (name.size() - 4, 4, ".tmp") == 0; });
    }

private:
    static ino_t inodeOf (const std::filesystem::path& path)
    {
        struct stat status = {};
        return ::stat (path.c_str(), &status) == 0 ? status.st_ino : 0;
    }

    const std::filesystem::path watched, folder;
    mutable std::mutex callsLock;
    std::vector<Call> recorded;
};
