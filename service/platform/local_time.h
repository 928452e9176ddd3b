#pragma once
#if defined(_WIN32)
// Windows declares these calls itself.
#include "platform/win_types.h"
#else
#include "platform/win_types.h"

struct SYSTEMTIME {
    unsigned short wYear, wMonth, wDayOfWeek, wDay, wHour, wMinute, wSecond, wMilliseconds;
};

void GetLocalTime(SYSTEMTIME* time);
#endif
