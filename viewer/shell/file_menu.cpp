#include "shell/file_menu.h"

#include "shell/resource.h"

namespace {
const MenuItem kFileMenu[] = {
    {ID_FILE_SAVE_LOG, "Save Log to file as...", "Save Log to file", false},
    {0, nullptr, nullptr, false},
    {ID_FILE_OPEN_LOG, "Open Log...", "Show a log file instead of a server's log", false},
    {ID_FILE_FOLLOW_LOG, "Follow Log", "Show what is appended to the open log file as it comes", true},
    {ID_FILE_RECONNECT, "Reconnect automatically", "Connect again by itself when the server goes away", true},
    {0, nullptr, nullptr, false},
    {ID_FILE_QUIT, "Quit", "Quit", false},
};
}  // namespace

const MenuItem* FileMenuItems(std::size_t& count)
{
    count = sizeof kFileMenu / sizeof kFileMenu[0];
    return kFileMenu;
}
