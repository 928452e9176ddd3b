#include "pane/log_text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

namespace {
// A formatted message that reached the format's limit is marked.
std::string MarkedAtTheLimit(std::string message)
{
    if (message.size() == kLogMessageLimit)
        message += "...<cut>";
    return message;
}
}  // namespace

std::string FormatLogEntry(const char* format, va_list arguments)
{
    // Received data always comes as "%s": take it as it is, up to the cut, without formatting it twice.
    if (format[0] == '%' && format[1] == 's' && format[2] == '\0') {
        va_list copy;
        va_copy(copy, arguments);
        const char* text = va_arg(copy, const char*);
        va_end(copy);
        if (text == nullptr)
            text = "(null)";  // what the C library prints for it
        return NormaliseLogEntry(MarkedAtTheLimit(std::string(text, strnlen(text, kLogMessageLimit))));
    }
    // Most messages are short: format on the stack first, and once more into a buffer of the full
    // length (at most the limit) only when that did not fit.
    char small[1024];
    va_list copy;
    va_copy(copy, arguments);
    const int full = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (full < 0)
        return NormaliseLogEntry(std::string());
    if (static_cast<std::size_t>(full) < sizeof small)
        return NormaliseLogEntry(std::string(small));  // the message ends at its first zero byte
    std::vector<char> buffer(std::min<std::size_t>(static_cast<std::size_t>(full), kLogMessageLimit) + 1);
    va_copy(copy, arguments);
    std::vsnprintf(buffer.data(), buffer.size(), format, copy);
    va_end(copy);
    return NormaliseLogEntry(MarkedAtTheLimit(std::string(buffer.data())));
}

std::string NormaliseLogEntry(std::string message)
{
    std::string entry;
    entry.reserve(message.size() + message.size() / 16 + 2);
    if (message.find('\r') == std::string::npos) {
        // The common case, taken a line at a time: only line feeds to widen.
        std::size_t at = 0;
        for (std::size_t lf; (lf = message.find('\n', at)) != std::string::npos; at = lf + 1) {
            entry.append(message, at, lf - at);
            entry += "\r\n";
        }
        entry.append(message, at, std::string::npos);
    } else {
        for (char c : message) {
            if (c == '\r')
                continue;
            if (c == '\n')
                entry += '\r';
            entry += c;
        }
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

std::string ReceivedLogEntry(std::string_view before, std::string_view bytes, std::string_view after)
{
    std::string message;
    message.reserve(before.size() + bytes.size() + after.size());
    message.append(before).append(bytes).append(after);
    return NormaliseLogEntry(std::move(message));
}
