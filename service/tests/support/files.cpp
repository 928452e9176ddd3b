#include "support/files.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#if defined(_WIN32)
#include <windows.h>
#endif

std::string ReadFile(const std::string& path)
{
#if defined(_WIN32)
    // Shared for deletion, so that a test reading a file never stops the service renaming it.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    std::string text;
    if (file == INVALID_HANDLE_VALUE)
        return text;
    char buffer[65536];
    DWORD read = 0;
    while (::ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0)
        text.append(buffer, read);
    CloseHandle(file);
    return text;
#else
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
#endif
}

bool FileExists(const std::string& path)
{
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

void WriteFile(const std::string& path, const std::string& content)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
        pos = end + 1;
    }
    return lines;
}

std::vector<std::string> LogMessages(const std::string& logText)
{
    std::vector<std::string> messages;
    for (std::string line : SplitLines(logText)) {
        while (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Windows's system texts end in a line break of their own, which leaves an empty line after a
        // message that embeds one: not a message.
        if (line.empty())
            continue;
        messages.push_back(line.size() > 22 ? line.substr(22) : line);
    }
    return messages;
}
