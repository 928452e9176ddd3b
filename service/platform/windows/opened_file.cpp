#include "platform/opened_file.h"

#include "platform/file_io.h"
#include "platform/windows/file_helpers.h"

namespace {
// The INI file is small; anything far larger is not one.
constexpr size_t kLargestFile = 64u << 20;
}  // namespace

DWORD OpenedFile::Open(const std::string& path)
{
    UniqueHandle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Valid())
        return GetLastError();
    if (GetFileType(file.Get()) != FILE_TYPE_DISK)
        return ERROR_ACCESS_DENIED;
    m_path = path;
    return ReadWhole(file.Get(), m_content, kLargestFile);
}

DWORD OpenedFile::Replace(const std::string& content) const { return ReplaceFileContent(m_path, content); }

TempFile::~TempFile()
{
    if (m_file.Valid()) {
        m_file.Reset();
        DeleteFileA(m_path.c_str());
    }
}

DWORD TempFile::Create(const std::string& prefix)
{
    return CreateUniqueFile(prefix, m_path, m_file, FILE_ATTRIBUTE_TEMPORARY);
}

DWORD TempFile::Write(const std::string& content) const { return WriteWhole(m_file.Get(), content); }
