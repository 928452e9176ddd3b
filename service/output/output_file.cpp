#include "output/output_file.h"

#include <algorithm>
#include <cstring>

#include "winapi/errors/errors.h"

OutputFile::OutputFile(std::string path, std::int64_t maxBytes, std::int32_t keep)
    : m_path(std::move(path)), m_maxBytes(maxBytes), m_keep(keep)
{
}

DWORD OutputFile::Ready()
{
    if (m_file.IsOpen() && m_file.StillThere())
        return ERROR_SUCCESS;
    return m_file.Open(m_path);
}

#if !defined(_WIN32)
size_t OutputFile::DirectRoom() const
{
    if (!m_file.IsOpen() || !m_file.Rotatable())
        return 0;
    if (m_maxBytes <= 0)
        return kDirectMost;
    const std::int64_t room = m_maxBytes - m_file.Size();
    if (room < static_cast<std::int64_t>(kDirectLeast))
        return 0;
    return static_cast<size_t>(std::min<std::int64_t>(room, kDirectMost));
}
#endif

DWORD OutputFile::Append(const char* data, size_t size)
{
    if (size == 0)
        return ERROR_SUCCESS;
    const DWORD rc = m_file.Append(data, size);
    if (rc == ERROR_SUCCESS)
        m_written += size;
    return rc;
}

DWORD OutputFile::Rotate(bool& failed)
{
    m_rotationFailure = m_file.CloseAndRotate(m_keep);
    failed = m_rotationFailure != ERROR_SUCCESS;
    return m_file.Open(m_path);
}

DWORD OutputFile::Write(const char* data, size_t size)
{
    if (!m_file.IsOpen())
        if (DWORD rc = m_file.Open(m_path))
            return rc;
    const std::int64_t limit = m_maxBytes;
    // A rotation renames up to OutputKeep files, and one thread writes every slot's output: a write (a
    // read of the pipe) rotates only as often as kRenamesPerWrite renames allow, at least once, so that a
    // tiny OutputMaxBytes with a long OutputKeep cannot hold the other slots up. Past that the rest of the
    // write goes to the newest file, whole; the next write rotates again. Once a rotation has failed, the
    // rest of this write is appended too (nothing dropped, no retry in a loop).
    constexpr std::int32_t kRenamesPerWrite = 256;
    std::int32_t rotationsLeft = std::max(1, kRenamesPerWrite / (std::max(m_keep, 0) + 1));
    bool failed = false;
    while (size > 0) {
        const std::int64_t used = m_file.Size();
        if (limit <= 0 || failed || rotationsLeft == 0 || !m_file.Rotatable() || used + static_cast<std::int64_t>(size) <= limit)
            return Append(data, size);
        if (m_file.EndsMidLine() || used == 0) {
            // Within a line: it goes on here to its end, as far as the allowance reaches.
            const char* end = static_cast<const char*>(std::memchr(data, '\n', size));
            size_t piece = end ? static_cast<size_t>(end - data) + 1 : size;
            const std::int64_t room = std::max<std::int64_t>(limit + kLongLineAllowance - used, 0);
            const bool cut = static_cast<std::int64_t>(piece) > room;
            if (cut)
                piece = static_cast<size_t>(room);
            if (DWORD rc = Append(data, piece))
                return rc;
            data += piece;
            size -= piece;
            if (cut || (end && m_file.Size() >= limit)) {
                if (DWORD rc = Rotate(failed))
                    return rc;
                --rotationsLeft;
            }
            continue;
        }
        // At a line's start: the whole lines that still fit go here, the next line to a new file.
        const size_t fits = static_cast<size_t>(std::max<std::int64_t>(limit - used, 0));
        const char* lastEnd = nullptr;
        for (const char* p = data; (p = static_cast<const char*>(std::memchr(p, '\n', fits - (p - data)))) != nullptr; ++p)
            lastEnd = p;
        if (lastEnd) {
            const size_t piece = static_cast<size_t>(lastEnd - data) + 1;
            if (DWORD rc = Append(data, piece))
                return rc;
            data += piece;
            size -= piece;
        }
        if (DWORD rc = Rotate(failed))
            return rc;
        --rotationsLeft;
    }
    return ERROR_SUCCESS;
}
