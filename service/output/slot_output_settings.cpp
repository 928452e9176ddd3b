#include "output/slot_output_settings.h"

#include "settings/ini_snapshot.h"

#include <filesystem>
#include <mutex>
#include <set>

#include "settings/host_paths.h"
#include "log/log.h"
#include "settings/settings.h"
#include "log/text_format.h"

namespace {
// The folder of the INI file (the program's own): where a relative output file goes when the slot
// names no working folder, rather than "/", where the service runs.
std::string IniFolder(const HostPaths& paths)
{
    const std::string& ini = paths.iniPath;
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
    if (value.empty() || OutputCount(value, -1) >= 0)
        return;
    std::lock_guard<std::mutex> hold(lock);
    if (told.insert(std::to_string(n) + key + value).second)
        Log(Format("%s of process %d is '%s', not a whole number from 0 to 999999999999999999: %s\n", key, n,
                   value.c_str(), taken));
}

// The service's own log must not take a program's output: its rotation would take the log away, and the
// program could write entries that look like the service's.
bool IsTheServiceLog(const HostPaths& paths, const std::string& path)
{
    if (path.empty())
        return false;
    std::error_code ec;
    return path == paths.logPath || std::filesystem::equivalent(path, paths.logPath, ec);
}
}  // namespace

OutputSettings ReadOutputSettings(const HostPaths& paths, const IniSnapshot& ini, std::int32_t n, const std::string& workingDir)
{
    const std::string maxBytes = ProcessKey(ini, n, "OutputMaxBytes", ""), keep = ProcessKey(ini, n, "OutputKeep", "");
    OutputSettings s = MakeOutputSettings(ProcessKey(ini, n, "OutputFile", ""), ProcessKey(ini, n, "ErrorFile", ""), maxBytes,
                                          keep, workingDir.empty() ? IniFolder(paths) : workingDir);
    if (!s.Captures())
        return s;
    NoteIgnoredNumber(n, "OutputMaxBytes", maxBytes, "the file is never rotated");
    NoteIgnoredNumber(n, "OutputKeep", keep, "5 rotated files are kept");
    for (std::string* file : {&s.outputFile, &s.errorFile}) {
        if (IsTheServiceLog(paths, *file)) {
            Log(Format("Output file '%s' of process %d is the service's own log: refused, that output is not kept\n",
                       file->c_str(), n));
            file->clear();
        }
    }
    return s;
}
