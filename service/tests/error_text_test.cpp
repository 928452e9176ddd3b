#include <gtest/gtest.h>

#include <cerrno>
#include <set>
#include <string.h>

#include "winapi/errors/error_table.h"
#include "winapi/errors/errors.h"
#include "winapi/errors/format_message.h"
#include "log.h"

TEST(ErrorTable, MapsErrnoToTheWindowsCodeForTheSameFailure)
{
    struct Case {
        int err;
        DWORD code;
    } cases[] = {
        {ENOENT, 2}, {ENOTDIR, 3}, {EACCES, 5}, {EPERM, 5}, {EBADF, 6}, {ENOMEM, 8},
        {EEXIST, 80}, {EINVAL, 87}, {ENOSPC, 112}, {ENOEXEC, 193}, {ENAMETOOLONG, 206},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WinErrorFromErrno(c.err), c.code) << strerrorname_np(c.err);
    EXPECT_EQ(WinErrorFromErrno(EDOM), ERROR_INVALID_PARAMETER) << "an unmapped errno still gives a code";
}

TEST(ErrorTable, EveryErrnoAppearsOnceAndEveryCodeHasATextFromItsFirstRow)
{
    std::set<int> errnos;
    for (const ErrnoMapping& m : ErrnoTable()) {
        EXPECT_TRUE(errnos.insert(m.err).second) << "errno listed twice: " << m.err;
        EXPECT_TRUE(m.code != 0 || m.wsaCode != 0) << "a row without a code: " << m.err;
        for (DWORD code : {m.code, static_cast<DWORD>(m.wsaCode)})
            if (code != 0)
                EXPECT_EQ(SystemMessageText(code), std::string(strerrordesc_np(ErrnoForWinError(code))) + "\r\n");
    }
}

TEST(SystemText, GivesTheLibraryTextForMappedCodesAndOwnTextsElseAFallback)
{
    EXPECT_EQ(SystemMessageText(ERROR_FILE_NOT_FOUND), std::string(strerrordesc_np(ENOENT)) + "\r\n");
    for (DWORD own : {ERROR_SERVICE_EXISTS, ERROR_SERVICE_NOT_ACTIVE, ERROR_SERVICE_ALREADY_RUNNING,
                      ERROR_FAILED_SERVICE_CONTROLLER_CONNECT, ERROR_DIRECTORY, ERROR_SERVICE_DOES_NOT_EXIST}) {
        std::string text = SystemMessageText(own);
        EXPECT_FALSE(text.empty());
        EXPECT_EQ(text.find_first_of("\r\n"), text.size() - 2) << "one line, ended as Windows ends it: " << own;
        EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    }
    char buffer[256];
    EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 999999, 0, buffer, sizeof buffer, nullptr), 0u);
    EXPECT_EQ(GetLastError(), ERROR_MR_MID_NOT_FOUND);
    EXPECT_EQ(SystemMessageText(999999), "No system text for this code");
}
