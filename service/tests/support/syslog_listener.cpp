#include "support/syslog_listener.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <cstring>

SyslogListener::SyslogListener()
    : m_path(m_dir / "log"), m_socket(socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0)),
      m_env("ORVNT_SYSLOG_SOCKET", m_path)
{
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, m_path.c_str(), sizeof addr.sun_path - 1);
    bind(m_socket.Get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
}

SyslogMessage SyslogListener::Next(std::chrono::milliseconds bound)
{
    SyslogMessage m;
    pollfd p{m_socket.Get(), POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(bound.count())) != 1)
        return m;
    char buffer[65536];
    const ssize_t n = recv(m_socket.Get(), buffer, sizeof buffer, 0);
    if (n <= 0)
        return m;
    const std::string datagram(buffer, static_cast<size_t>(n));
    // "<PRI>Mmm dd hh:mm:ss TAG[PID]: TEXT"
    const size_t close = datagram.find('>');
    const size_t colon = datagram.find("]: ");
    if (datagram[0] != '<' || close == std::string::npos || colon == std::string::npos || close + 17 > colon)
        return m;
    m.priority = std::stoi(datagram.substr(1, close - 1));
    const size_t tagStart = close + 17;  // after the time stamp and its blank
    const std::string tagged = datagram.substr(tagStart, colon - tagStart);
    m.tag = tagged.substr(0, tagged.rfind('['));
    m.text = datagram.substr(colon + 3);
    return m;
}

std::vector<SyslogMessage> SyslogListener::Until(const std::string& last, std::chrono::milliseconds bound)
{
    std::vector<SyslogMessage> messages;
    const auto deadline = std::chrono::steady_clock::now() + bound;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        SyslogMessage m = Next(std::max(left, std::chrono::milliseconds(0)));
        if (m.priority < 0)
            return messages;
        messages.push_back(m);
        if (m.text.rfind(last, 0) == 0)
            return messages;
    }
}

void SyslogListener::Clog()
{
    UniqueFd sender(socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, m_path.c_str(), sizeof addr.sun_path - 1);
    connect(sender.Get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
    const std::string filler(1024, 'x');
    for (int i = 0; i < 100000; ++i)
        if (send(sender.Get(), filler.data(), filler.size(), MSG_DONTWAIT) < 0)
            break;
}

void SyslogListener::Drain()
{
    char buffer[65536];
    while (recv(m_socket.Get(), buffer, sizeof buffer, MSG_DONTWAIT) > 0) {
    }
}
