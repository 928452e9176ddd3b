#include "winapi/kernel/local_time.h"

#include <ctime>

void GetLocalTime(SYSTEMTIME* out)
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    out->wYear = static_cast<unsigned short>(local.tm_year + 1900);
    out->wMonth = static_cast<unsigned short>(local.tm_mon + 1);
    out->wDayOfWeek = static_cast<unsigned short>(local.tm_wday);
    out->wDay = static_cast<unsigned short>(local.tm_mday);
    out->wHour = static_cast<unsigned short>(local.tm_hour);
    out->wMinute = static_cast<unsigned short>(local.tm_min);
    out->wSecond = static_cast<unsigned short>(local.tm_sec);
    out->wMilliseconds = static_cast<unsigned short>(now.tv_nsec / 1000000);
}
