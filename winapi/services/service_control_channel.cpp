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
// As long as Windows' service manager waits for a handler to answer a control: a service that does
// not answer (stopped, hung, or something else behind its socket) is given up on with 1053.
constexpr int kReplyTimeoutMs = 30 * 1000;

// The instance folder, opened without following a link, and the control socket in it checked: a
// socket (not a link, a FIFO or a file) owned by root or by the folder's owner. Its address goes
// through the opened folder, so that a folder swapped meanwhile is not the one connected to.
bool CheckedSocketAddress(const std::string& instanceDir, UniqueFd& dirFd, sockaddr_un& addr)
{
    dirFd.Reset(open(instanceDir.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat folder {}, sock {};
    if (!dirFd.Valid() || fstat(dirFd.Get(), &folder) != 0 ||
        fstatat(dirFd.Get(), "control.sock", &sock, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISSOCK(sock.st_mode) ||
        (sock.st_uid != 0 && sock.st_uid != folder.st_uid))
        return false;
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "/proc/self/fd/%d/control.sock", dirFd.Get());
    return true;
}

// Whether the listening end is the instance's service process: the starter's record names it for
// whoever can read the record (root); anyone else accepts root or itself. The name can be made to
// point elsewhere between the check and the connect; the peer cannot.
bool PeerIsTheService(int fd, const std::string& instanceDir)
{
    ucred peer{};
    socklen_t len = sizeof peer;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &len) != 0)
        return false;
    pid_t pid = 0;
    unsigned long long startTime = 0;
    if (ReadInstanceProcess(instanceDir, pid, startTime))
        return peer.pid == pid;
    return peer.uid == 0 || peer.uid == geteuid();
}

// The service's own end: a path too long for sockaddr_un is reached through the open folder instead.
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
    if (!CheckedSocketAddress(instanceDir, dirFd, addr))
        return errno == EACCES ? ERROR_ACCESS_DENIED : ERROR_SERVICE_NOT_ACTIVE;
    UniqueFd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd.Valid())
        return WinErrorFromErrno(errno);
    if (connect(fd.Get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
        return errno == EACCES || errno == EPERM ? ERROR_ACCESS_DENIED : ERROR_SERVICE_NOT_ACTIVE;
    if (!PeerIsTheService(fd.Get(), instanceDir))
        return ERROR_SERVICE_NOT_ACTIVE;  // nothing was sent to it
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
