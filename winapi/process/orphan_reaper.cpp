#include "winapi/process/orphan_reaper.h"

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>

#include <cerrno>
#include <cstdint>
#include <system_error>

#include "winapi/process/process.h"

namespace {
sigset_t ChildSignal()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGCHLD);
    return set;
}
}  // namespace

void BlockChildSignals()
{
    sigset_t set = ChildSignal();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

OrphanReaper::OrphanReaper()
{
    sigset_t set = ChildSignal();
    m_children = UniqueFd(signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK));
    m_stop = UniqueFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!m_children.Valid() || !m_stop.Valid())
        return;  // without the thread, supervision's checks still reap the host's own children
    try {
        m_thread = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
    }
}

OrphanReaper::~OrphanReaper()
{
    if (m_thread.joinable()) {
        std::uint64_t one = 1;
        (void)!write(m_stop.Get(), &one, sizeof one);
        m_thread.join();
    }
}

void OrphanReaper::Run()
{
    for (;;) {
        pollfd fds[2] = {{m_children.Get(), POLLIN, 0}, {m_stop.Get(), POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[1].revents & POLLIN)
            return;
        signalfd_siginfo info[16];
        while (read(m_children.Get(), info, sizeof info) > 0) {
        }
        ReapEndedChildren();  // one signal may stand for several children
    }
}
