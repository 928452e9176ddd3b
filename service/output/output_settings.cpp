#include "output/output_settings.h"

#include <cctype>
#include <filesystem>
#include <mutex>
#include <set>

#include "host.h"
#include "log.h"
#include "supervisor.h"
#include "text_format.h"

namespace {
bool IsAbsolute(const std::string& path)
{
    return (!path.empty() && (path[0] == '/' || path[0] == '\\')) ||
           (path.size() > 1 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':');
}

std::string InFolder(const std::string& path, const std::string& folder)
{
    if (path.empty() || path == "-")
        return "";
    if (IsAbsolute(path) || folder.empty())
        return path;
    const char last = folder.back();
#if defined(_WIN32)
    const char* separator = "\\";
#else
    const char* separator = "/";
#endif
    return last == '/' || last == '\\' ? folder + path : folder + separator + path;
}

// A whole, non-negative decimal number; else fallback.
std::int64_t Count(const std::string& text, std::int64_t fallback)
{
    if (text.empty() || text.size() > 18)
        return fallback;
    std::int64_t value = 0;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return fallback;
        value = value * 10 + (c - '0');
    }
    return value;
}
}  // namespace

OutputSettings MakeOutputSettings(const std::string& outputFile, const std::string& errorFile,
                                  const std::string& maxBytes, const std::string& keep, const std::string& workingDir)
{
    OutputSettings s;
    s.outputFile = InFolder(outputFile, workingDir);
    s.errorFile = errorFile.empty() ? s.outputFile : InFolder(errorFile, workingDir);
    s.maxBytes = Count(maxBytes, 0);
    std::int64_t kept = Count(keep, kDefaultOutputKeep);
    s.keep = static_cast<std::int32_t>(kept > kMostOutputKeep ? kMostOutputKeep : kept);
    return s;
}

namespace {
// The folder of the INI file (the program's own): where a relative output file goes when the slot
// names no working folder, rather than "/", where the service runs.
std::string IniFolder()
{
    const std::string& ini = TheHost().paths.iniPath;
    const size_t slash = ini.find_last_of("/\\");
    return slash == std::string::npos ? "" : ini.substr(0, slash + 1);
}

// A size or count key that is set but not a plain number is taken as absent: the log says which value
// was taken and why, once for each slot and value, so that a process restarted again and again does not
// repeat it.
void NoteIgnoredNumber(std::int32_t n, const char* key, const std::string& value, const char* taken)
{
    static std::mutex lock;
    static std::set<std::string> told;
    if (value.empty() || Count(value, -1) >= 0)
        return;
    std::lock_guard<std::mutex> hold(lock);
    if (told.insert(std::to_string(n) + key + value).second)
        Log(Format("%s of process %d is '%s', not a whole number from 0 to 999999999999999999: %s\n", key, n,
                   value.c_str(), taken));
}

// The service's own log must not take a program's output: its rotation would take the log away, and the
// program could write entries that look like the service's.
bool IsTheServiceLog(const std::string& path)
{
    if (path.empty())
        return false;
    std::error_code ec;
    return path == TheHost().paths.logPath || std::filesystem::equivalent(path, TheHost().paths.logPath, ec);
}
}  // namespace

OutputSettings ReadOutputSettings(std::int32_t n, const std::string& workingDir)
{
    const std::string maxBytes = ProcessKey(n, "OutputMaxBytes", ""), keep = ProcessKey(n, "OutputKeep", "");
    OutputSettings s = MakeOutputSettings(ProcessKey(n, "OutputFile", ""), ProcessKey(n, "ErrorFile", ""), maxBytes,
                                          keep, workingDir.empty() ? IniFolder() : workingDir);
    if (!s.Captures())
        return s;
    NoteIgnoredNumber(n, "OutputMaxBytes", maxBytes, "the file is never rotated");
    NoteIgnoredNumber(n, "OutputKeep", keep, "5 rotated files are kept");
    for (std::string* file : {&s.outputFile, &s.errorFile}) {
        if (IsTheServiceLog(*file)) {
            Log(Format("Output file '%s' of process %d is the service's own log: refused, that output is not kept\n",
                       file->c_str(), n));
            file->clear();
        }
    }
    return s;
}
