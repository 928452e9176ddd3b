#pragma once
// Change notifications on a folder (FindFirstChangeNotificationA): a handle that becomes signalled when
// something in the folder changes (a file written, created, renamed or removed), to be waited on with
// the other objects, and re-armed with FindNextChangeNotification. On Linux an inotify watch, with no
// polling.
#if defined(_WIN32)
#include <windows.h>
#else
#include "winapi/base/win_types.h"

constexpr DWORD FILE_NOTIFY_CHANGE_FILE_NAME = 0x00000001;
constexpr DWORD FILE_NOTIFY_CHANGE_SIZE = 0x00000008;
constexpr DWORD FILE_NOTIFY_CHANGE_LAST_WRITE = 0x00000010;

// INVALID_HANDLE_VALUE with the last error when the folder cannot be watched.
HANDLE FindFirstChangeNotificationA(const char* folder, BOOL watchSubtree, DWORD filter);
// Takes what changed so far: the handle is signalled again at the next change.
BOOL FindNextChangeNotification(HANDLE change);
BOOL FindCloseChangeNotification(HANDLE change);

// Not a Windows call: the same notification on one file instead of a folder, signalled when the file is
// written or cut (by whatever name, as it is watched by what it is, not by its name).
HANDLE FindFirstFileChangeNotification(const char* path);
#endif
