#pragma once
// The viewers' shared start counter: on Windows the system-wide named semaphore. Elsewhere, in its
// place: per user, shared by every running viewer, raised atomically, and back at 0 when no viewer
// runs, kept in two files in a folder:
// the count, under an exclusive lock while it is raised, and a file that every running viewer holds a
// shared lock on, so that the first viewer can tell that none other runs.
#include <cstdint>
#include <string>

#if !defined(_WIN32)
#include "winapi/base/unique_fd.h"
#endif

inline constexpr std::uint32_t kViewerStartCounterMaximum = 100;

#if !defined(_WIN32)
class StartCounter {
public:
    static constexpr std::uint32_t kMaximum = kViewerStartCounterMaximum;

    explicit StartCounter(std::string folder);
    StartCounter(const StartCounter&) = delete;
    StartCounter& operator=(const StartCounter&) = delete;

    // Raises the counter by one and gives its previous value. False (nothing changed) when the counter
    // cannot be opened or is at its maximum.
    bool Raise(std::uint32_t* previous);

private:
    bool Open();
    std::string m_folder;
    UniqueFd m_countFd;
    UniqueFd m_runningFd;  // held with a shared lock while this viewer runs
};

#endif

// Raises the counter of the viewers (on Windows, of the session; elsewhere of this user, in
// $XDG_RUNTIME_DIR, else a private folder in /tmp) and gives its previous value; opened on first use
// and held until the process ends. False when it cannot be had or is at its maximum.
bool RaiseViewerStartCounter(std::uint32_t* previous);
