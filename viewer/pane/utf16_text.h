#pragma once
// The pane's bytes counted and converted as UTF-16, the unit that Windows' text messages and Qt's
// accessible text use: a valid UTF-8 sequence is its character (two units past U+FFFF), any other byte
// one U+FFFD, as the pane shows it.
#include <cstdint>
#include <string>
#include <string_view>

void AppendUtf16(std::string_view bytes, std::u16string& out);
std::uint64_t Utf16Length(std::string_view bytes);
// The byte offset where the character holding UTF-16 unit `unit` starts (the end past the last unit).
std::uint64_t ByteOffsetOfUnit(std::string_view bytes, std::uint64_t unit);
