#pragma once
// Following a log file as it grows (File > Follow Log, --follow): a thread that sleeps until the file is
// written or a name in its folder changes (no polling; on Linux a neighbour's writes do not wake it),
// then reads what was appended and hands it on. When the file is renamed away and a new one created at
// its name (as the service host's output capture and logrotate rotate), the rest of the old file is read
// first and the new one is followed from its start; a file cut shorter (copytruncate) is read again from
// its start, each with a line saying so.
#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "winapi/base/win_types.h"
#include "winapi/files/followed_file.h"

class LogFollower {
public:
    struct Sink {
        std::function<void(const std::string& bytes)> bytes;  // the file's bytes as they are
        std::function<void(const std::string& line)> note;    // a line of the viewer's own
        std::function<void()> waitForRoom;                    // returns once the window can take more
    };

    LogFollower() = default;
    ~LogFollower() { Stop(); }
    LogFollower(const LogFollower&) = delete;
    LogFollower& operator=(const LogFollower&) = delete;

    // Follows file, already read up to its offset, from there; the follower owns it from now on. False
    // (with a note) when its folder cannot be watched.
    bool Start(FollowedFile file, Sink sink);
    // Ends the thread, after what it is reading. A thread waiting for room waits for the window:
    // whileWaiting (the window taking the pending text) runs until the thread has ended.
    void Stop(const std::function<void()>& whileWaiting = {});
    bool Running() const { return m_thread.joinable(); }

private:
    void Run();
    void ReadAppended();
    // Hands on what the open file holds past the last read; false once stopped.
    bool HandOnAppended(std::string& bytes);

    FollowedFile m_file;
    Sink m_sink;
    // Watches the open file's writes anew (after it was replaced); false when it cannot.
    bool WatchFile();

    HANDLE m_change = nullptr;  // names in the folder: creations, renames, removals
    HANDLE m_writes = nullptr;  // the open file written or cut
    HANDLE m_stop = nullptr;
    std::thread m_thread;
    std::atomic<bool> m_ended{false};
};

// The folder a file lies in, for its change notifications ("." for a bare name).
std::string FolderOf(const std::string& path);
