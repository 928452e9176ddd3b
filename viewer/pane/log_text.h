#pragma once
// The text rules of the Server Log: how one message becomes a log entry, and received bytes a string.
#include <cstdarg>
#include <cstdint>
#include <string>
#include <string_view>

constexpr std::size_t kLogMessageLimit = 50000;

// The message formatted printf-style, cut to its first 50000 characters ("...<cut>" added when it
// reached that length), its line ends made CR LF, and CR LF added when it holds none.
std::string FormatLogEntry(const char* format, va_list arguments);
// The line-end rules alone for a message already formatted: its CRs removed, each LF made CR LF, and CR LF
// added when it holds none. Nothing is cut.
std::string NormaliseLogEntry(std::string message);
// The entry for received bytes between the viewer's own texts: kept whole, the line-end rules applied.
std::string ReceivedLogEntry(std::string_view before, std::string_view bytes, std::string_view after);
// Exactly length bytes, zero bytes included.
std::string TextFromBytes(const void* data, std::uint32_t length);
