#pragma once
// The started processes the layer tracks, by handle and by pid.
#include <sys/types.h>

#include "platform/unique_fd.h"
#include "platform/win_types.h"

#include <mutex>

// Held from the fork of a child until it is tracked, so that the reaper never takes a child that is not
// yet registered.
std::mutex& ReaperLock();

// Registers a freshly started child (pinned by pidfd) and returns its handle.
HANDLE TrackProcess(pid_t pid, UniqueFd pidfd);

// Makes the calling process a child subreaper, once, so that descendants of its children that lose
// their parent come back to it.
void BecomeChildSubreaper();
