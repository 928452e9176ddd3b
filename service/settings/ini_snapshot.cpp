#include "settings/ini_snapshot.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "settings/ini_values.h"
#include "log/text_format.h"
#if defined(_WIN32)
#include <windows.h>
#endif

namespace {
struct FileState {
    bool exists = false;
    std::uintmax_t size = 0;
    std::filesystem::file_time_type written{};
    bool operator==(const FileState& o) const { return exists == o.exists && size == o.size && written == o.written; }
};

FileState StateOf(const std::string& path)
{
    FileState state;
    std::error_code ec;
    state.size = std::filesystem::file_size(path, ec);
    if (ec)
        return state;
    state.written = std::filesystem::last_write_time(path, ec);
    state.exists = !ec;
    return state;
}

bool ReadWhole(const std::string& path, std::string& content)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

#if defined(_WIN32)
// Windows reads a UTF-16 INI file (with its byte order mark) in the system's code page; so does the
// snapshot.
std::string AsRead(const std::string& content)
{
    if (content.size() < 2 || content.compare(0, 2, "\xFF\xFE") != 0)
        return content;
    const auto* wide = reinterpret_cast<const wchar_t*>(content.data() + 2);
    const int length = static_cast<int>((content.size() - 2) / 2);
    const int size = WideCharToMultiByte(CP_ACP, 0, wide, length, nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<size_t>(size > 0 ? size : 0), '\0');
    if (size > 0)
        WideCharToMultiByte(CP_ACP, 0, wide, length, narrow.data(), size, nullptr, nullptr);
    return narrow;
}
#else
std::string AsRead(const std::string& content) { return content; }
#endif
}  // namespace

IniSnapshot IniSnapshot::Take(const std::string& path)
{
    IniSnapshot snapshot;
    snapshot.m_path = path;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        if (attempt > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(kSettleMs));
        const FileState before = StateOf(path);
        std::string content;
        if (!before.exists || !ReadWhole(path, content)) {
            snapshot.m_reading = Reading::Missing;
            return snapshot;
        }
        const FileState after = StateOf(path);
        const auto age = std::filesystem::file_time_type::clock::now() - after.written;
        if (content.empty()) {
            snapshot.m_reading = Reading::Empty;
            continue;
        }
        if (!(before == after) || after.size != content.size() || age < std::chrono::milliseconds(kSettleMs)) {
            snapshot.m_reading = Reading::Changing;
            continue;
        }
        snapshot.m_reading = Reading::Whole;
        snapshot.m_text = ProfileText(AsRead(content));
        return snapshot;
    }
    return snapshot;
}

std::string IniSnapshot::Key(const std::string& section, const char* key, const char* def) const
{
    if (auto value = m_text.Value(section, key))
        return *value;
    return def;
}

std::string ProcessKey(const IniSnapshot& ini, std::int32_t n, const char* key, const char* def)
{
    return ini.Key(ProcessSection(n), key, def);
}

std::string UnusableReading(const IniSnapshot& ini)
{
    switch (ini.reading()) {
    case IniSnapshot::Reading::Empty:
        return Format("the INI file '%s' was empty each of the %d times it was read", ini.Path().c_str(),
                      IniSnapshot::kAttempts);
    case IniSnapshot::Reading::Changing:
        return Format("the INI file '%s' was being written each of the %d times it was read, %d ms apart",
                      ini.Path().c_str(), IniSnapshot::kAttempts, IniSnapshot::kSettleMs);
    default:
        return "";
    }
}
