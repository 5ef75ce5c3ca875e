#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

/** A named pipe at a path for one scope, with a watchdog: should the code under test open it
    and wait for a writer, the watchdog opens it as a writer after the deadline and closes it
    again (and so on every 100 ms after), so the reader sees an empty file and the test fails (wasReaderStuck) instead of
    hanging the suite. The pipe is removed at the end of the scope if it is still there. */
class ScopedFifo
{
public:
    ScopedFifo (std::filesystem::path fifoPath, std::chrono::seconds deadline)
        : path (std::move (fifoPath))
    {
        std::filesystem::create_directories (path.parent_path());
        std::filesystem::remove (path);
        isCreated = mkfifo (path.c_str(), 0600) == 0;
        watchdog = std::thread ([this, deadline]
                                { watch (deadline); });
    }

    ~ScopedFifo()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            isFinished = true;
        }

        finished.notify_all();
        watchdog.join();

        if (isFifo (path))
            std::filesystem::remove (path);
    }

    bool created() const { return isCreated; }

    /** Whether the deadline passed with the scope still open: the watchdog released a reader. */
    bool wasReaderStuck() const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return isStuck;
    }

    static bool isFifo (const std::filesystem::path& p)
    {
        struct stat info
        {
        };
        return lstat (p.c_str(), &info) == 0 && S_ISFIFO (info.st_mode);
    }

private:
    void watch (std::chrono::seconds deadline)
    {
        std::unique_lock<std::mutex> lock (mutex);
        std::chrono::milliseconds wait = deadline;

        // Once stuck, every later reader is released too, until the scope ends.
        while (!finished.wait_for (lock, wait, [this]
                                   { return isFinished; }))
        {
            isStuck = true;
            wait = std::chrono::milliseconds (100);

            // Opening for reading and writing never waits for a partner.
            const int fd = open (path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);

            if (fd >= 0)
                close (fd);
        }
    }

    std::filesystem::path path;
    bool isCreated = false;
    mutable std::mutex mutex;
    std::condition_variable finished;
    bool isFinished = false;
    bool isStuck = false;
    std::thread watchdog;
};
