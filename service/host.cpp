#include "host.h"

#include "log_writer.h"
#include "text_format.h"

Host& TheHost()
{
    static Host host;
    return host;
}

void Log(const std::string& message) { WriteLogLine(TheHost().paths.logPath, message); }

void LogCallFailure(const char* call, DWORD code)
{
    Log(Format("%s failed, error code = %d, %s\n", call, static_cast<int>(code), SystemMessageText(code).c_str()));
}
