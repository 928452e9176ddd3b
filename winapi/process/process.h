#pragma once
#if defined(_WIN32)
#include <string>

#include "winapi/base/win_types.h"

// What the Linux layer needs to keep a process tree in hand has nothing to do on Windows: a process
// that is ended leaves no zombie, and descriptors are not limited per process.
inline void TerminateOrphans() {}
inline void RaiseDescriptorLimit() {}
inline void ReapEndedChildren() {}
inline void SetFileCreationMask(unsigned) {}

// The name of the calling thread's desktop (at most 259 characters), or empty when it cannot be read.
std::string CurrentDesktopName();
#else
// Processes started from Windows-style command lines, each in its own process group, tracked by
// pidfd so that a reused pid is never signalled. The quit request is SIGTERM to the process group;
// termination is SIGKILL to the group and to every descendant, also those that left the group.
#include <cstddef>
#include <cstdint>
#include <string>

#include "winapi/base/win_types.h"
#include "winapi/kernel/wait_objects.h"

struct PROCESS_INFORMATION {
    HANDLE hProcess;
    HANDLE hThread;  // no separate thread object: always null
    DWORD dwProcessId;
    DWORD dwThreadId;  // the primary thread, whose id is the process id
};

struct STARTUPINFOA {
    DWORD cb;
    const char* lpDesktop;
    DWORD dwFlags;
    unsigned short wShowWindow;
    // With STARTF_USESTDHANDLES, descriptors the program gets as its standard output and error in
    // place of what it would get otherwise; -1: what it would get otherwise.
    int stdOutputFd = -1;
    int stdErrorFd = -1;
};

// Attributes of a new process beyond STARTUPINFOA; the one the layer knows: the jobs it starts in.
struct PROC_THREAD_ATTRIBUTE_LIST {
    DWORD capacity;
    DWORD jobCount;
    HANDLE jobs[4];
};
using LPPROC_THREAD_ATTRIBUTE_LIST = PROC_THREAD_ATTRIBUTE_LIST*;

struct STARTUPINFOEXA {
    STARTUPINFOA StartupInfo;
    LPPROC_THREAD_ATTRIBUTE_LIST lpAttributeList;
};

constexpr DWORD EXTENDED_STARTUPINFO_PRESENT = 0x00080000;
constexpr std::uintptr_t PROC_THREAD_ATTRIBUTE_JOB_LIST = 0x2000D;

// As on Windows: with list null, the size to allocate in size (and ERROR_INSUFFICIENT_BUFFER); then
// the list made in that memory.
BOOL InitializeProcThreadAttributeList(LPPROC_THREAD_ATTRIBUTE_LIST list, DWORD count, DWORD flags,
                                       std::size_t* size);
// PROC_THREAD_ATTRIBUTE_JOB_LIST with an array of job handles (one job at most here); any other
// attribute fails with ERROR_NOT_SUPPORTED. The handles must stay open until the start is made.
BOOL UpdateProcThreadAttribute(LPPROC_THREAD_ATTRIBUTE_LIST list, DWORD flags, std::uintptr_t attribute,
                               void* value, std::size_t size, void* previousValue, std::size_t* returnSize);
void DeleteProcThreadAttributeList(LPPROC_THREAD_ATTRIBUTE_LIST list);

constexpr DWORD STARTF_USESHOWWINDOW = 1;
constexpr DWORD STARTF_USESTDHANDLES = 0x100;
constexpr unsigned short SW_HIDE = 0;
constexpr unsigned short SW_SHOW = 5;
constexpr DWORD NORMAL_PRIORITY_CLASS = 0x20;
constexpr DWORD STILL_ACTIVE = 259;
constexpr unsigned WM_QUIT = 0x12;
constexpr DWORD ERROR_INVALID_THREAD_ID = 1444;

// Starts the program named by the command line's first token (a backslash reads as '/', a bare name
// is searched on PATH) with the arguments split by the Windows rules, in currentDirectory when not
// null (ERROR_DIRECTORY when it is not a folder). SW_HIDE gives the process no terminal and no
// display, with its standard streams on /dev/null; otherwise it shares the caller's. The standard
// output and error given in startupInfo replace those. No descriptor of the caller is inherited beyond
// the standard streams. environment, when not null, is the program's environment block in place of
// this process's. With EXTENDED_STARTUPINFO_PRESENT, startupInfo is a STARTUPINFOEXA whose job list
// the process is in before its program runs. Fails with the Windows code of the failure.
BOOL CreateProcessA(const char* applicationName, const char* commandLine, void* processAttributes,
                    void* threadAttributes, BOOL inheritHandles, DWORD creationFlags, void* environment,
                    const char* currentDirectory, const STARTUPINFOA* startupInfo, PROCESS_INFORMATION* info);

// A process handle is signalled once the process has ended (WaitForSingleObject and the other waits).
// STILL_ACTIVE while the process runs, then its exit status. ERROR_INVALID_HANDLE for a null or closed
// handle.
BOOL GetExitCodeProcess(HANDLE process, DWORD* exitCode);

// The layer's own, with no Windows counterpart: how an ended process ended, as the kernel told it.
struct ProcessEnd {
    bool signalled = false;  // ended by a signal (not terminated by TerminateProcess)
    int signal = 0;
    bool coreDumped = false;
    int status = 0;  // its exit status when not signalled
};
// False (ERROR_INVALID_HANDLE, or ERROR_BUSY while it runs) when there is no end to tell.
BOOL GetProcessEnd(HANDLE process, ProcessEnd* end);

// Kills the process, its group and its descendants, and returns once the process has ended.
BOOL TerminateProcess(HANDLE process, unsigned exitCode);

// The process's id; 0 (ERROR_INVALID_HANDLE) for a handle that is not a process's.
DWORD GetProcessId(HANDLE process);

// WM_QUIT becomes SIGTERM to the process group of the process whose primary thread is threadId.
BOOL PostThreadMessageA(DWORD threadId, unsigned message, std::uintptr_t wParam, std::intptr_t lParam);

// Kills every child of the caller that no open handle refers to (descendants of its processes that
// came back to it as a child subreaper, processes whose handle was closed), with their descendants,
// and reaps them.
void TerminateOrphans();

// Raises this process's soft limit of open descriptors to the hard limit (a pidfd per started process
// and per pinned descendant adds up); the processes it starts still get the limit it had before.
void RaiseDescriptorLimit();

// Reaps every ended child; a started process's exit status is kept for GetExitCodeProcess.
void ReapEndedChildren();

// This process's environment as a block ("NAME=value" strings each closed by a NUL, the block by
// another), as CreateProcessA takes one; freed with FreeEnvironmentStringsA. Null without memory.
char* GetEnvironmentStringsA();
BOOL FreeEnvironmentStringsA(char* block);

// The mask of permission bits that files this process and the programs it starts create go without
// (the service manager gives 022). Windows has none: there it does nothing.
void SetFileCreationMask(unsigned mask);

// Linux has no desktops: a hidden process is one without a display, whatever the name.
inline std::string CurrentDesktopName() { return {}; }
#endif
