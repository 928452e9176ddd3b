#include "winapi/registry/profile.h"

#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <map>
#include <mutex>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "winapi/errors/errors.h"
#include "winapi/registry/profile_text.h"
#include "winapi/registry/system_root.h"

namespace {
std::string ResolvePath(const char* fileName)
{
    if (std::strchr(fileName, '/') == nullptr)
        return WindowsDirectory() + "/" + fileName;
    return fileName;
}

// The last file read, indexed, for as long as it is unchanged: a service with many slots reads every
// slot's keys on each pass, and parsing the whole file for each of them made a pass cost the square of
// the slots. Unchanged means the same file (device, inode), size and change times. A change within the
// file system's clock tick could keep those times ("racy" timestamps, as git calls them), so a file whose
// times are not before the moment of the last read (the coarse clock the file system stamps with, taken
// before reading) is read again at each lookup until they are; it is parsed again only when its bytes
// differ. A file written just before a start is so read afresh for one tick, not for seconds.
class ParsedFile {
public:
    std::optional<std::string> Find(const std::string& path, std::string_view section, std::string_view key)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        struct stat st {};
        if (stat(path.c_str(), &st) != 0)
            return std::nullopt;
        if (!m_valid || path != m_path || !Same(st, m_stat) || Racy(st)) {
            clock_gettime(CLOCK_REALTIME_COARSE, &m_readAt);
            std::ifstream in(path, std::ios::binary);
            if (!in) {
                m_valid = false;
                return std::nullopt;
            }
            std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (!m_valid || path != m_path || content != m_content) {
                m_index = ProfileText(content);
                m_content = std::move(content);
                m_path = path;
            }
            m_stat = st;
            m_valid = true;
        }
        return m_index.Value(section, key);
    }

private:
    static bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }
    static bool Same(const struct stat& a, const struct stat& b)
    {
        return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size && SameTime(a.st_mtim, b.st_mtim) &&
               SameTime(a.st_ctim, b.st_ctim);
    }
    static bool NotBefore(const timespec& a, const timespec& b)
    {
        return a.tv_sec > b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec >= b.tv_nsec);
    }
    // Whether a write after the last read could have left the times as they were.
    bool Racy(const struct stat& st) const { return NotBefore(st.st_mtim, m_readAt) || NotBefore(st.st_ctim, m_readAt); }

    std::mutex m_lock;
    bool m_valid = false;
    std::string m_path;
    struct stat m_stat {};
    timespec m_readAt {};
    std::string m_content;
    ProfileText m_index;
};

ParsedFile& LastFile()
{
    static ParsedFile file;
    return file;
}
}  // namespace

DWORD GetPrivateProfileStringA(const char* section, const char* key, const char* defaultValue, char* buffer,
                               DWORD size, const char* fileName)
{
    if (buffer == nullptr || size == 0)
        return 0;
    std::optional<std::string> value;
    if (section && key && fileName)
        value = LastFile().Find(ResolvePath(fileName), section, key);
    std::string_view result = value ? std::string_view(*value) : std::string_view(defaultValue ? defaultValue : "");
    size_t n = std::min<size_t>(result.size(), size - 1);
    std::memcpy(buffer, result.data(), n);
    buffer[n] = '\0';
    SetLastError(value ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND);
    return static_cast<DWORD>(n);
}
