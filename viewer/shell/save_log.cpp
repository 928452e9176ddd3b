#include "shell/save_log.h"

#include <cerrno>
#include <cstdio>
#include <string_view>

std::string_view SavedLineEnd(const LogBytes& text)
{
    // The last line end the text has: a log of LF lines (an opened file's) gets a LF, not a lone CR LF.
    if (text.LineCount() < 2)
        return "\r\n";
    const std::uint64_t lastFeed = text.LineStart(text.LineCount() - 1) - 1;
    return lastFeed > 0 && text.Bytes(lastFeed - 1, lastFeed) == "\r" ? "\r\n" : "\n";
}

int SaveLogFile(const std::string& path, const LogBytes& text)
{
    errno = 0;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return errno != 0 ? errno : EIO;
    const std::string_view end = SavedLineEnd(text);
    bool ok = text.WriteTo(file) && std::fwrite(end.data(), 1, end.size(), file) == end.size();
    ok = std::fflush(file) == 0 && ok;
    const int writeErrno = errno;
    ok = std::fclose(file) == 0 && ok;
    if (ok)
        return 0;
    if (writeErrno != 0)
        return writeErrno;
    return errno != 0 ? errno : EIO;
}
