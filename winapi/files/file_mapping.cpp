#include "winapi/files/file_mapping.h"

#include <sys/mman.h>
#include <sys/stat.h>

#include <cerrno>
#include <limits>

#include "winapi/errors/errors.h"
#include "winapi/files/mapped_range_guard.h"

DWORD FileMapping::Map(NativeFile file, std::uint64_t length)
{
    Unmap();
    struct stat st {};
    if (fstat(file, &st) != 0)
        return WinErrorFromErrno(errno);
    m_device = static_cast<std::uint64_t>(st.st_dev);
    m_number = static_cast<std::uint64_t>(st.st_ino);
    if (length == 0)
        return ERROR_SUCCESS;
    if (length > std::numeric_limits<std::size_t>::max())
        return ERROR_NOT_ENOUGH_MEMORY;
    void* data = mmap(nullptr, static_cast<std::size_t>(length), PROT_READ, MAP_SHARED, file, 0);
    if (data == MAP_FAILED)
        return WinErrorFromErrno(errno);
    if (!GuardMappedRange(data, static_cast<std::size_t>(length))) {
        munmap(data, static_cast<std::size_t>(length));
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    m_data = static_cast<const char*>(data);
    m_size = static_cast<std::size_t>(length);
    m_guarded = true;
    return ERROR_SUCCESS;
}

DWORD FileMapping::MapOwnRange(NativeFile file, std::uint64_t offset, std::size_t length)
{
    Unmap();
    if (length == 0)
        return ERROR_SUCCESS;
    void* data = mmap(nullptr, length, PROT_READ, MAP_SHARED, file, static_cast<off_t>(offset));
    if (data == MAP_FAILED)
        return WinErrorFromErrno(errno);
    m_data = static_cast<const char*>(data);
    m_size = length;
    m_guarded = false;
    return ERROR_SUCCESS;
}

void FileMapping::Unmap()
{
    if (m_data == nullptr)
        return;
    if (m_guarded)
        UnguardMappedRange(m_data);
    munmap(const_cast<char*>(m_data), m_size);
    m_data = nullptr;
    m_size = 0;
}

bool FileMapping::IsFileAt(const std::string& path) const
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && static_cast<std::uint64_t>(st.st_dev) == m_device &&
        static_cast<std::uint64_t>(st.st_ino) == m_number;
}
