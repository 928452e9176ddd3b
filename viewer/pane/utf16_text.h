#pragma once
// The pane's bytes counted and converted as UTF-16, the unit that Windows' text messages and Qt's
// accessible text use: a valid UTF-8 sequence is its character (two units past U+FFFF), any other byte
// one U+FFFD, as the pane shows it.
#include <cstdint>
#include <string>
#include <string_view>

// Whose conventions the text follows. Neither carries a NUL (it would end a Windows text message's string,
// and D-Bus strings cannot hold one): it is U+FFFD, one unit as the NUL was, as the pane draws it. Windows'
// edit controls give CR LF as two units; desktop text over the accessibility bus gives a line end as one
// "\n" (a CR before a LF is part of it).
enum class Utf16Convention { kWindows, kDesktop };

void AppendUtf16(std::string_view bytes, std::u16string& out, Utf16Convention convention = Utf16Convention::kWindows);
std::uint64_t Utf16Length(std::string_view bytes, Utf16Convention convention = Utf16Convention::kWindows);
// The byte offset where the character holding UTF-16 unit `unit` starts (the end past the last unit).
std::uint64_t ByteOffsetOfUnit(std::string_view bytes, std::uint64_t unit,
                               Utf16Convention convention = Utf16Convention::kWindows);
