#include "winapi/files/opened_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "winapi/errors/errors.h"
#include "winapi/files/file_io.h"

DWORD OpenedFile::Open(const std::string& path)
{
    m_fd = UniqueFd(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!m_fd.Valid())
        return WinErrorFromErrno(errno);
    if (fstat(m_fd.Get(), &m_info) != 0)
        return WinErrorFromErrno(errno);
    if (!S_ISREG(m_info.st_mode))
        return ERROR_ACCESS_DENIED;
    return ReadAll(m_fd.Get(), m_content);
}

DWORD OpenedFile::Replace(const std::string& content) const { return ReplaceOpenedFile(m_fd.Get(), m_info, content); }

TempFile::~TempFile()
{
    if (m_fd.Valid())
        unlink(m_path.c_str());
}

DWORD TempFile::Create(const std::string& prefix)
{
    m_path = prefix + ".XXXXXX";
    int rawFd = -1;
    if (DWORD rc = CreateUniqueFile(prefix, m_path, rawFd))
        return rc;
    m_fd = UniqueFd(rawFd);
    return ERROR_SUCCESS;
}

DWORD TempFile::Write(const std::string& content) const { return WriteAll(m_fd.Get(), content); }
