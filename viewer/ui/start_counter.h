#pragma once
// The viewers' shared start counter, in place of a system-wide named semaphore: per user, shared by
// every running viewer, raised atomically, and back at 0 when no viewer runs. Two files in a folder:
// the count, under an exclusive lock while it is raised, and a file that every running viewer holds a
// shared lock on, so that the first viewer can tell that none other runs.
#include <cstdint>
#include <string>

class StartCounter {
public:
    static constexpr std::uint32_t kMaximum = 100;

    explicit StartCounter(std::string folder);
    ~StartCounter();
    StartCounter(const StartCounter&) = delete;
    StartCounter& operator=(const StartCounter&) = delete;

    // Raises the counter by one and gives its previous value. False (nothing changed) when the counter
    // cannot be opened or is at its maximum.
    bool Raise(std::uint32_t* previous);

private:
    bool Open();
    std::string m_folder;
    int m_countFd = -1;
    int m_runningFd = -1;  // held with a shared lock while this viewer runs
};

// The counter of this user's viewers ($XDG_RUNTIME_DIR, else a private folder in /tmp); opened on first
// use and held until the process ends.
bool RaiseViewerStartCounter(std::uint32_t* previous);
