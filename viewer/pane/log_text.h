#pragma once
// The text rules of the Server Log: how one message becomes a log entry, and received bytes a string.
#include <cstdarg>
#include <cstdint>
#include <string>

constexpr std::size_t kLogMessageLimit = 50000;

// The message formatted printf-style, cut to its first 50000 characters ("...<cut>" added when it
// reached that length), its line ends made CR LF, and CR LF added when it holds none.
std::string FormatLogEntry(const char* format, va_list arguments);
// The same rules for a message already formatted (and cut).
std::string NormaliseLogEntry(std::string message);
// Exactly length bytes, zero bytes included.
std::string TextFromBytes(const void* data, std::uint32_t length);
