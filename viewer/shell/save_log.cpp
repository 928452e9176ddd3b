#include "shell/save_log.h"

#include <cerrno>
#include <cstdio>

int SaveLogFile(const std::string& path, const LogBytes& text)
{
    errno = 0;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return errno != 0 ? errno : EIO;
    bool ok = text.WriteTo(file) && std::fwrite("\r\n", 1, 2, file) == 2;
    ok = std::fflush(file) == 0 && ok;
    const int writeErrno = errno;
    ok = std::fclose(file) == 0 && ok;
    if (ok)
        return 0;
    if (writeErrno != 0)
        return writeErrno;
    return errno != 0 ? errno : EIO;
}
