#include "winapi/services/service_control_channel.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "winapi/errors/errors.h"
#include "winapi/services/service_database.h"

namespace {
constexpr int kReplyTimeoutMs = 10 * 60 * 1000;

// A socket path too long for sockaddr_un is reached through the open folder instead.
bool SocketAddress(const std::string& instanceDir, UniqueFd& dirFd, sockaddr_un& addr)
{
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    std::string path = InstanceSocketPath(instanceDir);
    if (path.size() >= sizeof addr.sun_path) {
        dirFd.Reset(open(instanceDir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!dirFd.Valid())
            return false;
        path = "/proc/self/fd/" + std::to_string(dirFd.Get()) + "/control.sock";
    }
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    return true;
}

bool ReadExactly(int fd, void* buffer, size_t size, int timeoutMs)
{
    auto* p = static_cast<char*>(buffer);
    size_t done = 0;
    while (done < size) {
        pollfd pfd{fd, POLLIN, 0};
        int ready = poll(&pfd, 1, timeoutMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        ssize_t n = read(fd, p + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

bool WriteExactly(int fd, const void* buffer, size_t size)
{
    return send(fd, buffer, size, MSG_NOSIGNAL) == static_cast<ssize_t>(size);
}
}  // namespace

DWORD SendServiceControl(const std::string& instanceDir, DWORD code, SERVICE_STATUS& status)
{
    UniqueFd dirFd;
    sockaddr_un addr{};
    if (!SocketAddress(instanceDir, dirFd, addr))
        return ERROR_SERVICE_NOT_ACTIVE;
    UniqueFd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd.Valid())
        return WinErrorFromErrno(errno);
    if (connect(fd.Get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
        return errno == EACCES || errno == EPERM ? ERROR_ACCESS_DENIED : ERROR_SERVICE_NOT_ACTIVE;
    if (!WriteExactly(fd.Get(), &code, sizeof code))
        return ERROR_SERVICE_NOT_ACTIVE;
    ControlReply reply{};
    if (!ReadExactly(fd.Get(), &reply, sizeof reply, kReplyTimeoutMs))
        return ERROR_SERVICE_REQUEST_TIMEOUT;
    status = reply.status;
    return reply.result;
}

DWORD ListenForControls(const std::string& instanceDir, UniqueFd& listener)
{
    UniqueFd dirFd;
    sockaddr_un addr{};
    if (!SocketAddress(instanceDir, dirFd, addr))
        return WinErrorFromErrno(errno);
    unlink(addr.sun_path);
    listener.Reset(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!listener.Valid())
        return WinErrorFromErrno(errno);
    if (bind(listener.Get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        chmod(addr.sun_path, 0600) != 0 || listen(listener.Get(), 16) != 0)
        return WinErrorFromErrno(errno);
    return ERROR_SUCCESS;
}

UniqueFd AcceptControl(int listener, DWORD& code)
{
    for (;;) {
        UniqueFd conn(accept4(listener, nullptr, nullptr, SOCK_CLOEXEC));
        if (!conn.Valid()) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return UniqueFd();
        }
        ucred peer{};
        socklen_t len = sizeof peer;
        if (getsockopt(conn.Get(), SOL_SOCKET, SO_PEERCRED, &peer, &len) != 0 ||
            (peer.uid != 0 && peer.uid != geteuid()))
            continue;
        if (!ReadExactly(conn.Get(), &code, sizeof code, 5000))
            continue;
        return conn;
    }
}

void SendControlReply(int connection, const ControlReply& reply) { WriteExactly(connection, &reply, sizeof reply); }
