#include "text_format.h"

#include <cstdarg>
#include <cstdio>

std::string Format(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    std::string out;
    if (n > 0) {
        out.resize(static_cast<size_t>(n) + 1);
        std::vsnprintf(out.data(), out.size(), fmt, args);
        out.resize(static_cast<size_t>(n));
    }
    va_end(args);
    return out;
}

std::string QuotedAsTyped(const std::string& words)
{
    std::string line;
    for (char c : words)
        line += static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? '?' : c;
    return "'" + line + "'";
}
