// A log entry made of any bytes: it holds a line end, every one CR LF, keeps at most 50000 of the
// message's characters, and the received bytes' text keeps every byte.
#include <cstdarg>
#include <cstring>
#include <string>

#include "fuzz_target.h"
#include "pane/log_text.h"

namespace {
std::string Entry(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    std::string entry = FormatLogEntry(format, arguments);
    va_end(arguments);
    return entry;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes = TextFromBytes(data, static_cast<std::uint32_t>(size));
    FUZZ_CHECK(bytes.size() == size && std::memcmp(bytes.data(), data, size) == 0);
    // Up to its first NUL, as "%s" reads it; repeated so that some inputs reach the cut.
    std::string message(bytes.c_str());
    if (!message.empty() && message[0] == '*')
        while (message.size() < 60000)
            message += message;
    const std::string entry = Entry("%s", message.c_str());
    FUZZ_CHECK(entry.find("\r\n") != std::string::npos);
    for (std::size_t i = 0; i < entry.size(); ++i)
        FUZZ_CHECK(entry[i] != '\n' || (i > 0 && entry[i - 1] == '\r'));
    std::size_t kept = 0;
    for (char c : entry)
        kept += c != '\r' && c != '\n';
    FUZZ_CHECK(kept <= kLogMessageLimit + std::strlen("...<cut>"));
    FUZZ_CHECK(NormaliseLogEntry(entry) == entry);
    return 0;
}
