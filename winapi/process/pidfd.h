#pragma once
// pidfd system calls (the C library's declarations lack C linkage for C++ on this platform).
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <csignal>

inline int PidfdOpen(pid_t pid) { return static_cast<int>(syscall(SYS_pidfd_open, pid, 0)); }

inline int PidfdSendSignal(int pidfd, int sig) { return static_cast<int>(syscall(SYS_pidfd_send_signal, pidfd, sig, nullptr, 0)); }

// waitid's id type for a pidfd (P_PIDFD, which this C library's enum already has).
constexpr int kWaitForPidfd = 3;
