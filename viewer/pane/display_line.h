#pragma once
// One line of the pane's bytes as a window shows it: UTF-8 decoded to UTF-16, a byte outside a valid
// sequence shown as U+FFFD (it stays the byte in the store), tabs expanded to stops of eight, and
// controls and line or paragraph separators shown as U+FFFD so that one line is drawn as one line.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "winapi/base/utf8_sequence.h"  // Utf8Sequence, which the pane's callers use too

struct DisplayLine {
    std::u16string units;
    // The byte offset, in the line, where each unit's character starts; one more entry for the end.
    std::vector<std::uint32_t> offsets;

    // The first unit whose character starts at or after a byte offset.
    std::size_t UnitAt(std::uint32_t byteOffset) const;
};

DisplayLine DecodeForDisplay(std::string_view line);

