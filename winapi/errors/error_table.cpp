#include "winapi/errors/error_table.h"

#include <cerrno>

#include "winapi/errors/errors.h"

namespace {
constexpr ErrnoMapping kTable[] = {
    {ENOENT, ERROR_FILE_NOT_FOUND},
    {ENOTDIR, ERROR_PATH_NOT_FOUND},
    {EMFILE, 4},     // ERROR_TOO_MANY_OPEN_FILES
    {ENFILE, 4},
    {EACCES, ERROR_ACCESS_DENIED},
    {EPERM, ERROR_ACCESS_DENIED},
    {EISDIR, ERROR_ACCESS_DENIED},
    {EBADF, ERROR_INVALID_HANDLE},
    {ENOMEM, ERROR_NOT_ENOUGH_MEMORY},
    {EXDEV, 17},     // ERROR_NOT_SAME_DEVICE
    {EROFS, 19},     // ERROR_WRITE_PROTECT
    {EEXIST, 80},    // ERROR_FILE_EXISTS
    {EINVAL, ERROR_INVALID_PARAMETER},
    {ENOSPC, 112},   // ERROR_DISK_FULL
    {ENOTEMPTY, 145},  // ERROR_DIR_NOT_EMPTY
    {EBUSY, 170},    // ERROR_BUSY
    {ENOEXEC, ERROR_BAD_EXE_FORMAT},
    {ENAMETOOLONG, 206},  // ERROR_FILENAME_EXCED_RANGE
    {E2BIG, 1639},   // ERROR_INVALID_COMMAND_LINE
    {EAGAIN, 1816},  // ERROR_NOT_ENOUGH_QUOTA
    {EIO, 1117},     // ERROR_IO_DEVICE
    {ELOOP, 1921},   // ERROR_CANT_RESOLVE_FILENAME
    {ETXTBSY, 32},   // ERROR_SHARING_VIOLATION
    {ESRCH, ERROR_INVALID_HANDLE},
    {ECHILD, ERROR_INVALID_HANDLE},
    {EINTR, 1223},   // ERROR_CANCELLED
    {ETIMEDOUT, 1460},  // ERROR_TIMEOUT
};
}  // namespace

std::span<const ErrnoMapping> ErrnoTable() { return kTable; }

int ErrnoForWinError(DWORD code)
{
    for (const ErrnoMapping& m : kTable)
        if (m.code == code)
            return m.err;
    return 0;
}
