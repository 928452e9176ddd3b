#include "winapi/files/opened_file.h"

#include "winapi/files/file_io.h"
#include "winapi/files/windows/file_helpers.h"

namespace {
// The INI file is small; anything far larger is not one.
constexpr size_t kLargestFile = 64u << 20;
}  // namespace

DWORD OpenedFile::Open(const std::string& path)
{
    m_path = path;
    return ReadRegularFile(path, m_content, kLargestFile);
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
