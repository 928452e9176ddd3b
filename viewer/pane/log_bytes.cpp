#include "pane/log_bytes.h"

#include <algorithm>
#include <cstring>

std::string LogBytes::Bytes(std::uint64_t start, std::uint64_t end) const
{
    end = std::min(end, Size());
    if (start >= end)
        return {};
    std::string out;
    out.resize(static_cast<std::size_t>(end - start));
    for (std::uint64_t p = start; p < end;) {
        const std::string_view piece = PieceFrom(p);
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(end - p, piece.size()));
        std::memcpy(out.data() + (p - start), piece.data(), n);
        p += n;
    }
    return out;
}

bool LogBytes::WriteTo(std::FILE* file) const
{
    const std::uint64_t size = Size();
    for (std::uint64_t p = 0; p < size;) {
        const std::string_view piece = PieceFrom(p);
        if (std::fwrite(piece.data(), 1, piece.size(), file) != piece.size())
            return false;
        p += piece.size();
    }
    return true;
}
