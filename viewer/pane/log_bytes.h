#pragma once
// The bytes a pane shows, as lines (CR LF or LF line ends, any byte value), held in pieces that each lie
// together in memory: the store's blocks, or the runs of lines a filter keeps of the store. Reading,
// searching and writing work on the pieces in place, whatever holds them. Positions count every byte,
// CR and LF included.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

class LogBytes {
public:
    static constexpr std::uint64_t npos = ~std::uint64_t{0};
    virtual ~LogBytes() = default;

    virtual std::uint64_t Size() const = 0;
    // A text of n line feeds has n + 1 lines; the last may be empty.
    virtual std::size_t LineCount() const = 0;
    virtual std::uint64_t LineStart(std::size_t line) const = 0;
    // The end of a line's text, before its CR LF (or LF).
    virtual std::uint64_t LineEnd(std::size_t line) const = 0;
    // The line holding a position (the last line for a position at or past the end).
    virtual std::size_t LineOf(std::uint64_t position) const = 0;
    // The longest line, in bytes, its line break included.
    virtual std::uint64_t LongestLine() const = 0;
    // The bytes that lie together from a position on (at least one, for a position before the end), and
    // those that lie together up to a position (at least one, for a position after 0).
    virtual std::string_view PieceFrom(std::uint64_t position) const = 0;
    virtual std::string_view PieceTo(std::uint64_t position) const = 0;

    // The bytes of [start, end), clamped to the text.
    std::string Bytes(std::uint64_t start, std::uint64_t end) const;
    std::string Text() const { return Bytes(0, Size()); }
    // The first position at or after start (and before limit) where search matches, or npos: byte for
    // byte, or with matchCase false ASCII letters in either case (other bytes as they are); a candidate
    // running past the end does not match; an empty search matches nothing.
    std::uint64_t Find(std::string_view search, std::uint64_t start, bool matchCase = true,
                       std::uint64_t limit = npos) const;
    // The last position before `before` where search matches, as Find matches, or npos.
    std::uint64_t FindBefore(std::string_view search, std::uint64_t before, bool matchCase = true) const;
    // Writes the whole text; false with errno set when a write failed.
    bool WriteTo(std::FILE* file) const;
};
