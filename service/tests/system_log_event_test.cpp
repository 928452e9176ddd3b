// Which kind of event each entry is in the system's log, and that the Windows message table has a
// text for every id.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

#include "log/system_log_event.h"

TEST(SystemLogEvent, EntriesAreGroupedByKindWithTheirSeverity)
{
    constexpr WORD E = EVENTLOG_ERROR_TYPE, W = EVENTLOG_WARNING_TYPE, I = EVENTLOG_INFORMATION_TYPE;
    struct Case {
        const char* entry;
        WORD type;
        DWORD id;
    } cases[] = {
        {"Service Demo installed\n", I, 101},
        {"Failed to create service Demo, error code = 1073, The specified service already exists.\n", E, 102},
        {"Service Demo removed\n", I, 103},
        {"Failed to delete service Demo\n", E, 104},
        {"Ran service Demo.\n", I, 201},
        {"Failed to run service Demo.\n", E, 202},
        {"ProcCount 5000 is more than the 4096 processes the service host supervises; no process is started\n", E, 204},
        {"Killed service Demo.\n", I, 301},
        {"Failed to kill service Demo - might not be running anyway!.\n", W, 302},
        {"Service Demo did not stop in time: still stopping at check point 2 after 120000 ms\n", E, 303},
        {"The host of service Demo had died: 3 processes it left running were ended\n", W, 304},
        {"The account 'ghost' of service Demo (AccountUsername) does not exist: create it, or name another\n", E, 107},
        {"Service Demo cannot run under the account 'ghost': there is no such user\n", E, 207},
        {"Bounced process 3.\n", I, 401},
        {"Failed to bounce process 3.\n", E, 402},
        {"Failed to start program 'x', error code = 2, No such file or directory, working dir: ''\n", E, 501},
        {"Restarted process 1\n", W, 502},
        {"Output of process 0 lost: error code = 28, No space left on device, file: 'a'\n", E, 505},
        {"Output of process 0 is written to 'a' again\n", I, 508},
        {"Output of process 0: 12 bytes were lost in all, file: 'a'\n", E, 505},
        {"Output file 'a' of process 0 refused: the file belongs to another user\n", E, 506},
        {"Output file 'a' of process 0 is the service's own log: refused, that output is not kept\n", E, 510},
        {"Updating ORVNTService.ini for Network Logging\r\n", I, 601},
        {"Updating ORVNTService.ini for NON Network Logging (Normal)\r\n", I, 602},
        {"Set Network Logging\r\n", I, 603},
        {"An error occured trying to change service file 'a' to 'b' - code: 2\r\n", E, 604},
        {"ControlService failed, error code = 1062, The service has not been started.\n", E, 901},
        {"'-x' is not a command; nothing is done.\n", W, 902},
        {"Service removed from the list\n", I, 900},
        {"something new\n", I, 900},
    };
    for (const Case& c : cases) {
        const SystemLogEvent event = EventForEntry(c.entry);
        EXPECT_EQ(event.type, c.type) << c.entry;
        EXPECT_EQ(event.id, c.id) << c.entry;
    }
}

TEST(SystemLogEvent, TheMessageTableHasATextForEveryId)
{
    std::ifstream mc(ORVNT_SOURCE_DIR "/service/system_log_messages.mc");
    ASSERT_TRUE(mc) << "the message table's source";
    const std::string table((std::istreambuf_iterator<char>(mc)), std::istreambuf_iterator<char>());
    for (DWORD id : SystemLogEventIds())
        EXPECT_NE(table.find("MessageId=" + std::to_string(id) + "\n"), std::string::npos) << id;
}
