#include <gtest/gtest.h>

#include <cerrno>
#include <string.h>

#include "winapi/errors/errors.h"
#include "winapi/errors/format_message.h"
#include "log/log.h"

TEST(SystemText, GivesTheLibraryTextForMappedCodesAndOwnTextsElseAFallback)
{
    EXPECT_EQ(SystemMessageText(ERROR_FILE_NOT_FOUND), std::string(strerrordesc_np(ENOENT)));
    for (DWORD own : {ERROR_SERVICE_EXISTS, ERROR_SERVICE_NOT_ACTIVE, ERROR_SERVICE_ALREADY_RUNNING,
                      ERROR_FAILED_SERVICE_CONTROLLER_CONNECT, ERROR_DIRECTORY, ERROR_SERVICE_DOES_NOT_EXIST}) {
        std::string text = SystemMessageText(own);
        EXPECT_FALSE(text.empty());
        EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << "one line, to go inside an entry: " << own;
    }
    char buffer[256];
    EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 999999, 0, buffer, sizeof buffer, nullptr), 0u);
    EXPECT_EQ(GetLastError(), ERROR_MR_MID_NOT_FOUND);
    EXPECT_EQ(SystemMessageText(999999), "No system text for this code");
}
