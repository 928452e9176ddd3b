#include "platform/format_message.h"

#include <cerrno>
#include <cstring>

#include "platform/winsock.h"

namespace {
constexpr DWORD ERROR_MR_MID_NOT_FOUND = 317;
constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;

struct Win32Errno {
    DWORD code;
    int err;
};

// The Win32 codes the viewer meets, by the errno value of the same failure.
constexpr Win32Errno kWin32[] = {
    {0, 0},           {2, ENOENT},         {3, ENOENT},      {5, EACCES},    {6, EBADF},
    {8, ENOMEM},      {87, EINVAL},        {288, EPERM},     {995, ECANCELED}, {997, EINPROGRESS},
    {ERROR_TIMEOUT, ETIMEDOUT},
};

// The errno value for a code, or -1 when none means the same.
int ErrnoFor(DWORD code)
{
    for (const Win32Errno& m : kWin32)
        if (m.code == code)
            return m.err;
    return ws::ErrnoFromWsaError(static_cast<int>(code));
}
}  // namespace

DWORD FormatMessageA(DWORD flags, const void*, DWORD messageId, DWORD, char* buffer, DWORD size, va_list*)
{
    if (!(flags & FORMAT_MESSAGE_FROM_SYSTEM) || buffer == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const int err = ErrnoFor(messageId);
    if (err < 0) {
        SetLastError(ERROR_MR_MID_NOT_FOUND);
        return 0;
    }
    char scratch[256];
    const char* text = strerror_r(err, scratch, sizeof scratch);
    const size_t length = std::strlen(text);
    if (length + 1 > size) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(buffer, text, length + 1);
    return static_cast<DWORD>(length);
}
