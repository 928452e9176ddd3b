#pragma once
// The started processes the layer tracks, by handle and by pid.
#include <sys/types.h>

#include "winapi/base/unique_fd.h"
#include "winapi/base/win_types.h"

#include <memory>
#include <mutex>
#include <shared_mutex>

// Held from the fork of a child until it is tracked, so that the reaper never takes a child that is not
// yet registered: shared by the starts (several threads start at once), exclusively by the reaper.
std::shared_mutex& ReaperLock();

// Registers a freshly started child (pinned by pidfd) and returns its handle; null (the child killed
// and reaped, the last error set) when no handle can be made.
HANDLE TrackProcess(pid_t pid, UniqueFd pidfd);

// Makes the calling process a child subreaper, once, so that descendants of its children that lose
// their parent come back to it.
void BecomeChildSubreaper();
