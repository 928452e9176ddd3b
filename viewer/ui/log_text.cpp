#include "ui/log_text.h"

#include <cstdio>
#include <vector>

std::string FormatLogEntry(const char* format, va_list arguments)
{
    std::vector<char> buffer(kLogMessageLimit + 1);
    va_list copy;
    va_copy(copy, arguments);
    std::vsnprintf(buffer.data(), buffer.size(), format, copy);
    va_end(copy);
    buffer[kLogMessageLimit] = '\0';
    return NormaliseLogEntry(std::string(buffer.data()));
}

std::string NormaliseLogEntry(std::string message)
{
    if (message.size() == kLogMessageLimit)
        message += "...<cut>";
    std::string entry;
    entry.reserve(message.size() + message.size() / 16 + 2);
    for (char c : message) {
        if (c == '\r')
            continue;
        if (c == '\n')
            entry += '\r';
        entry += c;
    }
    // Whether the entry holds a line end anywhere, not whether it ends with one: a message with a line
    // break inside gets none, and the next message continues its last line.
    if (entry.find("\r\n") == std::string::npos)
        entry += "\r\n";
    return entry;
}

std::string TextFromBytes(const void* data, std::uint32_t length)
{
    return std::string(static_cast<const char*>(data), length);
}
