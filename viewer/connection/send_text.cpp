#include "connection/send_text.h"

#include <cstdint>

#include "connection/receive_framing.h"

namespace {
void ReplaceAll(std::string& text, const std::string& from, char to)
{
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; ++at)
        text.replace(at, from.size(), 1, to);
}
}  // namespace

PreparedSend PrepareSend(const std::string& typed, int demoMode)
{
    PreparedSend send;
    send.shown = typed.size() > 50 ? typed.substr(0, 50) + "...<cut>" : typed;
    std::string text = typed;
    ReplaceAll(text, "\\n", '\n');
    ReplaceAll(text, "\\r", '\r');
    send.textLength = static_cast<int>(text.size());
    if (demoMode == kPrefixed) {
        const auto size = static_cast<std::uint32_t>(text.size() + 4);
        const char field[4] = {static_cast<char>(size), static_cast<char>(size >> 8), static_cast<char>(size >> 16),
                               static_cast<char>(size >> 24)};
        send.bytes.assign(field, 4);
    }
    send.bytes += text;
    return send;
}
