#include "winapi/process/process.h"

std::string CurrentDesktopName()
{
    char name[260];
    DWORD needed = 0;
    HDESK desk = GetThreadDesktop(GetCurrentThreadId());
    if (desk == nullptr || !GetUserObjectInformationA(desk, UOI_NAME, name, sizeof name, &needed))
        return {};
    name[sizeof name - 1] = '\0';
    return name;
}
