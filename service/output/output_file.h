#pragma once
// A file that captured output is appended to, rotated by size. Lines stay whole: the file is rotated
// before a line that would take it past the limit, so a line that fits in a file never starts in one
// and ends in the next. A line longer than the limit gets a new file of its own and is kept whole up
// to kLongLineAllowance past the limit, where the rest of it goes on in the next file (output without
// line ends would otherwise grow one file without bound).
#include <cstdint>
#include <string>

#include "winapi/files/append_file.h"
#include "winapi/base/win_types.h"

constexpr std::int64_t kLongLineAllowance = 64 * 1024;
// A move straight from a pipe takes at most this much, and is not worth it for less than kDirectLeast.
constexpr size_t kDirectMost = 1024 * 1024;
constexpr size_t kDirectLeast = 64 * 1024;

class OutputFile {
public:
    // maxBytes 0: never rotated. keep: how many rotated files (path.1 newest) are kept.
    OutputFile(std::string path, std::int64_t maxBytes, std::int32_t keep);

    // Opens the file unless it is open and still at its name (it may have been removed, renamed or
    // replaced since). 0 or the failure's code.
    DWORD Ready();
    // Appends data, rotating as the limit asks. 0, or the code of the failure that dropped what was
    // not written. A rotation that fails leaves the file growing (see RotationFailure)
    // until a later write's rotation succeeds.
    DWORD Write(const char* data, size_t size);
#if !defined(_WIN32)
    // How many bytes may go to the file without a look at them now: all that fit before the limit
    // (a rotation is decided only near it), at most kDirectMost; 0 when they must be read and written.
    size_t DirectRoom() const;
    // Moves up to most bytes from the pipe to the file (see AppendFile::SpliceFrom).
    long SpliceFrom(int pipe, size_t most, AppendFile::SpliceLoss& loss) { return m_file.SpliceFrom(pipe, most, loss); }
#endif
    // 0, or the code of the last rotation's failure.
    DWORD RotationFailure() const { return m_rotationFailure; }
    // Bytes appended since the file was made, across rotations: what a failed Write kept.
    std::uint64_t Written() const { return m_written; }
    const std::string& Path() const { return m_path; }
    // Whether the file's last byte is not a line end, and who wrote it last (the capture's own mark).
    bool EndsMidLine() const { return m_file.EndsMidLine(); }
    const void* LastWriter() const { return m_lastWriter; }
    void NoteWriter(const void* writer) { m_lastWriter = writer; }
    // Why the file was refused (another user could change it or its folder), or empty.
    const std::string& Refusal() const { return m_file.Refusal(); }

private:
    DWORD Append(const char* data, size_t size);
    DWORD Rotate(bool& failed);

    std::string m_path;
    std::int64_t m_maxBytes;
    std::int32_t m_keep;
    AppendFile m_file;
    DWORD m_rotationFailure = 0;
    const void* m_lastWriter = nullptr;
    std::uint64_t m_written = 0;
};
