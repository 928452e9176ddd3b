#include "winapi/errors/format_message.h"

#include <cstring>
#include <string.h>

#include "winapi/errors/error_table.h"
#include "winapi/errors/errors.h"

namespace {
struct OwnText {
    DWORD code;
    const char* text;
};

// Codes that this layer makes itself and that have no errno behind them.
constexpr OwnText kOwnTexts[] = {
    {ERROR_SUCCESS, "The operation completed successfully"},
    {ERROR_NO_MORE_ITEMS, "There are no more data"},
    {ERROR_MORE_DATA, "The data does not fit in the buffer"},
    {ERROR_INSUFFICIENT_BUFFER, "The buffer is too small for the data"},
    {ERROR_CALL_NOT_IMPLEMENTED, "This function is not available on this system"},
    {ERROR_INVALID_NAME, "The file, folder or service name is not valid"},
    {ERROR_INVALID_LEVEL, "The system call level is not correct"},
    {ERROR_NOT_OWNER, "Attempt to release mutex not owned by caller"},
    {ERROR_DIRECTORY, "The working directory is missing or not a folder"},
    {ERROR_INVALID_SERVICE_CONTROL, "The service does not accept this control"},
    {ERROR_SERVICE_REQUEST_TIMEOUT, "The service did not connect to the service manager in time"},
    {ERROR_SERVICE_ALREADY_RUNNING, "The service is already running"},
    {ERROR_SERVICE_DOES_NOT_EXIST, "No service of that name is installed"},
    {ERROR_SERVICE_CANNOT_ACCEPT_CTRL, "The service cannot take controls now"},
    {ERROR_INVALID_SERVICE_ACCOUNT, "The account name is invalid or does not exist"},
    {ERROR_SERVICE_NOT_ACTIVE, "The service is not running"},
    {ERROR_FAILED_SERVICE_CONTROLLER_CONNECT, "The program was not started by the service manager"},
    {ERROR_PROCESS_ABORTED, "The service's program ended before it connected to the service manager"},
    {ERROR_SERVICE_LOGON_FAILED, "The service's account cannot be used"},
    {ERROR_SERVICE_MARKED_FOR_DELETE, "The service is already marked for deletion"},
    {ERROR_SERVICE_EXISTS, "A service of that name is already installed"},
    {ERROR_FILE_CORRUPT, "The service's record is damaged"},
    {WAIT_TIMEOUT, "The wait operation timed out"},
    {ERROR_NOT_SUPPORTED, "The request is not supported"},
};

const char* TextFor(DWORD code)
{
    for (const OwnText& t : kOwnTexts)
        if (t.code == code)
            return t.text;
    if (int err = ErrnoForWinError(code))
        return strerrordesc_np(err);
    return nullptr;
}
}  // namespace

DWORD FormatMessageA(DWORD flags, const void*, DWORD messageId, DWORD, char* buffer, DWORD size, void*)
{
    if (!(flags & FORMAT_MESSAGE_FROM_SYSTEM) || buffer == nullptr || size == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const char* text = TextFor(messageId);
    if (text == nullptr) {
        SetLastError(ERROR_MR_MID_NOT_FOUND);
        return 0;
    }
    // Windows's texts end in a line break, which the messages that embed them keep.
    const size_t n = std::strlen(text) + 2;
    if (n >= size) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(buffer, text, n - 2);
    std::memcpy(buffer + n - 2, "\r\n", 3);
    return static_cast<DWORD>(n);
}
