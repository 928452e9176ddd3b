#include "winapi/tests/support/loopback.h"

#include <cstdlib>

#include "winapi/tests/support/peer_sockets.h"

PosixListener::PosixListener()
{
    m_fd = static_cast<int>(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in a = Loopback(0);
    if (::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(m_fd, 128) != 0)
        std::abort();
    socklen_t len = sizeof a;
    getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len);
    m_port = ntohs(a.sin_port);
}

PosixListener::~PosixListener() { ClosePeer(m_fd); }

int PosixListener::Accept()
{
#if defined(_WIN32)
    return static_cast<int>(::accept(m_fd, nullptr, nullptr));
#else
    return ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
#endif
}

sockaddr_in Loopback(std::uint16_t port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

std::uint16_t ClosedPort()
{
    PosixListener probe;
    return probe.Port();
}

bool Accepting(std::uint16_t port)
{
    int fd = static_cast<int>(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in a = Loopback(port);
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ClosePeer(fd);
    return ok;
}

int PosixConnect(std::uint16_t port)
{
    int fd = static_cast<int>(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in a = Loopback(port);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
        std::abort();
    return fd;
}

void ResetClose(int fd)
{
    linger hard{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&hard), sizeof hard);
    ClosePeer(fd);
}

void SendAll(int fd, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const auto n = ::send(fd, bytes.data() + done, static_cast<int>(bytes.size() - done), MSG_NOSIGNAL);
        if (n <= 0)
            std::abort();
        done += static_cast<size_t>(n);
    }
}

SelectedSocket::SelectedSocket()
{
    s = ws::socket(AF_INET, SOCK_STREAM, 0);
    event = ws::WSACreateEvent();
    ws::WSAEventSelect(s, event, FD_ALL_EVENTS);
}

SelectedSocket::SelectedSocket(ws::SOCKET accepted) : s(accepted)
{
    event = ws::WSACreateEvent();
    ws::WSAEventSelect(s, event, FD_ALL_EVENTS);
}

SelectedSocket::~SelectedSocket()
{
    ws::closesocket(s);
    ws::WSACloseEvent(event);
}

ws::WSANETWORKEVENTS SelectedSocket::Next(std::chrono::milliseconds bound)
{
    ws::WSANETWORKEVENTS ne{};
    if (ws::WSAWaitForMultipleEvents(1, &event, 0, static_cast<DWORD>(bound.count()), 0) == WSA_WAIT_EVENT_0)
        ws::WSAEnumNetworkEvents(s, event, &ne);
    return ne;
}

bool SelectedSocket::SignalledNow() { return ws::WSAWaitForMultipleEvents(1, &event, 0, 0, 0) == WSA_WAIT_EVENT_0; }
