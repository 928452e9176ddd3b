#pragma once
// A stand-in for the system log: a datagram socket in a folder of the test's own, named to the
// programs it starts through ORVNT_SYSLOG_SOCKET while it lives.
#include <chrono>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "winapi/base/unique_fd.h"

struct SyslogMessage {
    int priority = -1;   // facility * 8 + severity
    std::string tag;     // before "[pid]: "
    std::string text;    // after it
};

class SyslogListener {
public:
    SyslogListener();
    const std::string& Path() const { return m_path; }
    // The next message, or one with priority -1 after the bound.
    SyslogMessage Next(std::chrono::milliseconds bound = std::chrono::seconds(20));
    // Messages until one whose text begins with last (included), or until the bound.
    std::vector<SyslogMessage> Until(const std::string& last, std::chrono::milliseconds bound = std::chrono::seconds(20));
    // Fills the socket's queue, as a system log that has stopped reading would leave it.
    void Clog();
    // Takes everything queued.
    void Drain();

private:
    TempDir m_dir;
    std::string m_path;
    UniqueFd m_socket;
    ScopedEnv m_env;
};
