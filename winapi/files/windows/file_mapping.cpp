#include "winapi/files/file_mapping.h"

#include <windows.h>

#include <limits>

#include "winapi/base/handle.h"

namespace {
bool Identity(HANDLE file, std::uint64_t& volume, std::uint64_t& number)
{
    BY_HANDLE_FILE_INFORMATION info {};
    if (!GetFileInformationByHandle(file, &info))
        return false;
    volume = info.dwVolumeSerialNumber;
    number = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return true;
}
}  // namespace

DWORD FileMapping::Map(NativeFile file, std::uint64_t length)
{
    Unmap();
    if (!Identity(file, m_device, m_number))
        return GetLastError();
    if (length == 0)
        return ERROR_SUCCESS;
    if (length > std::numeric_limits<std::size_t>::max())
        return ERROR_NOT_ENOUGH_MEMORY;
    // The section lives as long as its view: its handle is not needed past this.
    const UniqueHandle section(CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 0, nullptr));
    if (!section.Valid())
        return GetLastError();
    const void* view = MapViewOfFile(section.Get(), FILE_MAP_READ, 0, 0, static_cast<SIZE_T>(length));
    if (view == nullptr)
        return GetLastError();
    m_data = static_cast<const char*>(view);
    m_size = static_cast<std::size_t>(length);
    return ERROR_SUCCESS;
}

DWORD FileMapping::MapOwnRange(NativeFile file, std::uint64_t offset, std::size_t length)
{
    Unmap();
    if (length == 0)
        return ERROR_SUCCESS;
    const std::uint64_t end = offset + length;
    const UniqueHandle section(CreateFileMappingA(file, nullptr, PAGE_READONLY, static_cast<DWORD>(end >> 32),
                                                  static_cast<DWORD>(end), nullptr));
    if (!section.Valid())
        return GetLastError();
    const void* view = MapViewOfFile(section.Get(), FILE_MAP_READ, static_cast<DWORD>(offset >> 32),
                                     static_cast<DWORD>(offset), length);
    if (view == nullptr)
        return GetLastError();
    m_data = static_cast<const char*>(view);
    m_size = length;
    return ERROR_SUCCESS;
}

void FileMapping::Unmap()
{
    if (m_data == nullptr)
        return;
    UnmapViewOfFile(m_data);
    m_data = nullptr;
    m_size = 0;
}

bool FileMapping::IsFileAt(const std::string& path) const
{
    const UniqueHandle named(CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    std::uint64_t volume = 0, number = 0;
    return named.Valid() && Identity(named.Get(), volume, number) && volume == m_device && number == m_number;
}
