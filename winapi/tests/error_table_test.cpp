// The one table between errno values and Windows codes, and the texts FormatMessageA gives.
#include <gtest/gtest.h>

#include <cerrno>
#include <set>
#include <string>
#include <string.h>

#include "winapi/errors/error_table.h"
#include "winapi/errors/errors.h"
#include "winapi/errors/format_message.h"
#include "winapi/winsock/winsock.h"

namespace {
std::string SystemMessageText(DWORD code)
{
    char text[256];
    const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                                   sizeof text, nullptr);
    return std::string(text, n);
}
}  // namespace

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
        for (DWORD code : {m.code, static_cast<DWORD>(m.wsaCode)}) {
            if (code != 0) {
                EXPECT_EQ(SystemMessageText(code), std::string(strerrordesc_np(ErrnoForWinError(code))) + "\r\n");
            }
        }
    }
}

TEST(ErrorTable, WinsockCodesHaveTheirOwnColumnAndTheSameTexts)
{
    struct Case {
        int err;
        int wsaCode;
    } cases[] = {{ECONNRESET, WSAECONNRESET}, {EPIPE, WSAECONNRESET}, {EAGAIN, WSAEWOULDBLOCK},
                 {ECONNREFUSED, WSAECONNREFUSED}, {ENOMEM, WSAENOBUFS}, {EDOM, WSAEINVAL}};
    for (const Case& c : cases)
        EXPECT_EQ(ws::WsaErrorFromErrno(c.err), c.wsaCode) << strerrorname_np(c.err);
    EXPECT_EQ(WinErrorFromErrno(ECONNRESET), ERROR_INVALID_PARAMETER) << "no Win32 code of its own";
    EXPECT_EQ(ws::ErrnoFromWsaError(WSAECONNRESET), ECONNRESET) << "the first row for the code";

    EXPECT_EQ(SystemMessageText(WSAECONNREFUSED), "Connection refused\r\n");
    EXPECT_EQ(SystemMessageText(ERROR_NOT_OWNER), "Attempt to release mutex not owned by caller\r\n");
}
