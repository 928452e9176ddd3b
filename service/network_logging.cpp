#include "network_logging.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/errors.h"
#include "platform/file_io.h"
#include "host.h"
#include "log.h"
#include "platform/temp_path.h"
#include "text_format.h"
#include "platform/unique_fd.h"

namespace {
constexpr const char* kNetworkLine = "CommandLine = REGISTRYLOG";
constexpr const char* kNormalLine = "CommandLine = REGISTRY";

bool AlreadyAsksFor(const std::string& content, LoggingTarget target)
{
    bool mentionsNetwork = content.find("REGISTRYLOG") != std::string::npos;
    return target == LoggingTarget::Network ? mentionsNetwork : !content.empty() && !mentionsNetwork;
}

// The INI file, opened once: everything after this reads, checks and replaces the file that was opened,
// never the path again, since the path may be a link into a folder another user controls.
struct OpenedIni {
    UniqueFd fd;
    struct stat info {};
    std::string content;

    DWORD Open(const std::string& path)
    {
        fd = UniqueFd(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
        if (!fd.Valid())
            return WinErrorFromErrno(errno);
        if (fstat(fd.Get(), &info) != 0)
            return WinErrorFromErrno(errno);
        if (!S_ISREG(info.st_mode))
            return ERROR_ACCESS_DENIED;  // a FIFO or a device is not an INI file
        return ReadAll(fd.Get(), content);
    }
};

// A snapshot of the INI file under a private, unique name in the temporary folder, removed with the
// object.
class TempCopy {
public:
    ~TempCopy()
    {
        if (m_created)
            unlink(m_path.c_str());
    }
    DWORD Create(OpenedIni& ini, const std::string& iniPath)
    {
        char folder[260];
        DWORD n = GetTempPathA(sizeof folder, folder);
        std::string prefix = std::string(n > 0 && n < sizeof folder ? folder : "/tmp/") + "ORVNTService.ini";
        m_path = prefix + ".XXXXXX";
        int rawFd = -1;
        if (DWORD rc = CreateUniqueFile(prefix, m_path, rawFd))
            return rc;
        m_created = true;
        UniqueFd fd(rawFd);
        if (DWORD rc = ini.Open(iniPath))
            return rc;
        return WriteAll(fd.Get(), ini.content);
    }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
    bool m_created = false;
};
}  // namespace

std::string RewriteCommandLines(const std::string& content, LoggingTarget target)
{
    std::string out;
    out.reserve(content.size() + content.size() / 16 + 2);
    size_t pos = 0;
    while (pos < content.size()) {
        size_t end = content.find('\n', pos);
        std::string line = content.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        pos = end == std::string::npos ? content.size() : end + 1;
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
            line.pop_back();
        if (target == LoggingTarget::Network && line.find(kNormalLine) != std::string::npos)
            line = kNetworkLine;
        else if (target == LoggingTarget::Normal && line.find(kNetworkLine) != std::string::npos)
            line = kNormalLine;
        out += line;
        out += "\r\n";
    }
    return out;
}

void SwitchNetworkLogging(const std::string& iniPath, LoggingTarget target)
{
    {
        OpenedIni peek;
        if (peek.Open(iniPath) == ERROR_SUCCESS && AlreadyAsksFor(peek.content, target))
            return;
    }
    // These texts end in "\r\n", written as CR CR LF, and say "occured": the log's bytes as they have
    // always been, kept on purpose.
    Log(target == LoggingTarget::Network ? "Updating ORVNTService.ini for Network Logging\r\n"
                                         : "Updating ORVNTService.ini for NON Network Logging (Normal)\r\n");
    TempCopy copy;
    OpenedIni ini;
    if (DWORD rc = copy.Create(ini, iniPath)) {
        Log(Format("An error occured trying to change service file '%s' to '%s' - code: %ld\r\n", iniPath.c_str(),
                   copy.Path().c_str(), static_cast<long>(rc)));
        return;
    }
    if (DWORD rc = ReplaceOpenedFile(ini.fd.Get(), ini.info, RewriteCommandLines(ini.content, target)))
        Log(Format("An error occured trying to rewrite service file '%s', which is unchanged - code: %ld, %s\r\n",
                   iniPath.c_str(), static_cast<long>(rc), SystemMessageText(rc).c_str()));
}
