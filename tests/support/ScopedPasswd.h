#pragma once

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

/** Gives the calling thread a passwd file of its own for one scope: the file is written to
    filePath and bound over /etc/passwd in a mount namespace private to this thread, so that
    getpwuid tells what the test chose (a home in a temporary folder, one that does not exist or
    is not UTF-8) and no real user's home is read or written. The bind is undone on destruction;
    the namespace stays, a copy of the system's. Needs root (CAP_SYS_ADMIN): isActive() is false
    otherwise, and why() says so. Threads started before the first use keep the real file. */
class ScopedPasswd
{
public:
    ScopedPasswd (const std::filesystem::path& filePath, const std::string& contents)
        : file (filePath)
    {
        std::ofstream (file) << contents;

        if (!isPrivate())
            return;

        if (::mount (file.c_str(), "/etc/passwd", nullptr, MS_BIND, nullptr) == 0)
            isBound = true;
        else
            failure = std::string ("cannot bind a passwd file over /etc/passwd: ") + std::strerror (errno);
    }

    ~ScopedPasswd()
    {
        if (isBound)
            ::umount2 ("/etc/passwd", MNT_DETACH);

        std::error_code ignored;
        std::filesystem::remove (file, ignored);
    }

    ScopedPasswd (const ScopedPasswd&) = delete;
    ScopedPasswd& operator= (const ScopedPasswd&) = delete;

    bool isActive() const noexcept { return isBound; }
    const std::string& why() const noexcept { return failure; }

    /** One passwd line for the calling user with the given home folder. */
    static std::string lineForThisUser (const std::string& home)
    {
        return "tester:x:" + std::to_string (getuid()) + ":" + std::to_string (getgid()) + ":tester:" + home + ":/bin/sh\n";
    }

private:
    bool isPrivate()
    {
        // Once per thread: a second unshare would only make another copy.
        static thread_local int result = ::unshare (CLONE_NEWNS) == 0 && ::mount (nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 ? 0 : errno;

        if (result != 0)
            failure = std::string ("no private mount namespace (needs root): ") + std::strerror (result);

        return result == 0;
    }

    std::filesystem::path file;
    std::string failure;
    bool isBound = false;
};
