#include "commands/network_logging.h"

#include "settings/ini_encoding.h"
#include "log/log.h"
#include "winapi/errors/errors.h"
#include "winapi/files/opened_file.h"
#include "winapi/files/temp_path.h"
#include "log/text_format.h"

namespace {
constexpr const char* kNetworkLine = "CommandLine = REGISTRYLOG";
constexpr const char* kNormalLine = "CommandLine = REGISTRY";

bool AlreadyAsksFor(const std::string& content, LoggingTarget target)
{
    bool mentionsNetwork = content.find("REGISTRYLOG") != std::string::npos;
    return target == LoggingTarget::Network ? mentionsNetwork : !content.empty() && !mentionsNetwork;
}

// A snapshot of the INI file under a private, unique name in the temporary folder, made before the
// file is replaced.
DWORD SnapshotToTemp(TempFile& copy, OpenedFile& ini, const std::string& iniPath)
{
    char folder[260];
    DWORD n = GetTempPathA(sizeof folder, folder);
    if (DWORD rc = copy.Create(std::string(n > 0 && n < sizeof folder ? folder : "/tmp/") + "ORVNTService.ini"))
        return rc;
    if (DWORD rc = ini.Open(iniPath))
        return rc;
    return copy.Write(ini.Content());
}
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

namespace {
// The file's text as UTF-8 and its encoding; false (logged) when the file cannot be rewritten in its
// own encoding, which is then left as it is.
bool DecodeForRewrite(const std::string& iniPath, const std::string& bytes, std::string& text, IniEncoding& encoding)
{
    encoding = DetectIniEncoding(bytes);
    if (!IniEncodingReadable(encoding) || !IniEncodingRewritable(encoding))
        Log(Format("The INI file '%s' is %s, which cannot be rewritten here; it is unchanged\n", iniPath.c_str(),
                   IniEncodingName(encoding)));
    else if (!DecodeIni(bytes, encoding, text))
        Log(Format("The INI file '%s' is not valid %s; it is unchanged\n", iniPath.c_str(), IniEncodingName(encoding)));
    else
        return true;
    return false;
}
}  // namespace

bool SwitchNetworkLogging(const std::string& iniPath, LoggingTarget target)
{
    {
        OpenedFile peek;
        std::string text;
        IniEncoding encoding;
        if (peek.Open(iniPath) == ERROR_SUCCESS) {
            if (!DecodeForRewrite(iniPath, peek.Content(), text, encoding))
                return false;
            if (AlreadyAsksFor(text, target))
                return true;
        }
    }
    // These texts end in "\r\n", written as CR CR LF, and say "occured": the log's bytes as they have
    // always been, kept on purpose.
    Log(target == LoggingTarget::Network ? "Updating ORVNTService.ini for Network Logging\r\n"
                                         : "Updating ORVNTService.ini for NON Network Logging (Normal)\r\n");
    TempFile copy;
    OpenedFile ini;
    if (DWORD rc = SnapshotToTemp(copy, ini, iniPath)) {
        Log(Format("An error occured trying to change service file '%s' to '%s' - code: %ld\r\n", iniPath.c_str(),
                   copy.Path().c_str(), static_cast<long>(rc)));
        return false;
    }
    std::string text;
    IniEncoding encoding;
    if (!DecodeForRewrite(iniPath, ini.Content(), text, encoding))
        return false;
    if (DWORD rc = ini.Replace(EncodeIni(RewriteCommandLines(text, target), encoding))) {
        Log(Format("An error occured trying to rewrite service file '%s', which is unchanged - code: %ld, %s\r\n",
                   iniPath.c_str(), static_cast<long>(rc), SystemMessageText(rc).c_str()));
        return false;
    }
    // Only a line that reads the engine's command line as the switch writes it is switched: one the
    // file spells otherwise ("CommandLine=REGISTRY") is not, and the update the entry above announced
    // was then not made.
    const char* from = target == LoggingTarget::Network ? kNormalLine : kNetworkLine;
    if (text.find(from) == std::string::npos) {
        Log(Format("No line of '%s' reads '%s': no command line was switched, and the engine's logging stays as "
                   "it was\n",
                   iniPath.c_str(), from));
        return false;
    }
    return true;
}
