#include "output/output_settings.h"

#include <cctype>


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
}  // namespace

OutputSettings MakeOutputSettings(const std::string& outputFile, const std::string& errorFile,
                                  const std::string& maxBytes, const std::string& keep, const std::string& workingDir)
{
    OutputSettings s;
    s.outputFile = InFolder(outputFile, workingDir);
    s.errorFile = errorFile.empty() ? s.outputFile : InFolder(errorFile, workingDir);
    s.maxBytes = OutputCount(maxBytes, 0);
    std::int64_t kept = OutputCount(keep, kDefaultOutputKeep);
    s.keep = static_cast<std::int32_t>(kept > kMostOutputKeep ? kMostOutputKeep : kept);
    return s;
}

std::int64_t OutputCount(const std::string& text, std::int64_t fallback)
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
