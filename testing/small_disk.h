#pragma once
// A small file system of its own (tmpfs), mounted at a folder for one test and unmounted after: where a
// test needs a disk that fills. Mounting needs root; a test skips when Mounted() is false.
#include <cstdlib>
#include <filesystem>
#include <string>

class SmallDisk {
public:
    SmallDisk(const std::string& at, std::size_t kilobytes) : m_at(at)
    {
        std::filesystem::create_directory(at);
        m_mounted = std::system(("mount -t tmpfs -o size=" + std::to_string(kilobytes) + "k,mode=0755 tmpfs '" + at +
                                 "' 2>/dev/null").c_str()) == 0;
    }
    ~SmallDisk()
    {
        if (m_mounted)
            (void)!std::system(("umount -l '" + m_at + "'").c_str());
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    bool Mounted() const { return m_mounted; }

private:
    std::string m_at;
    bool m_mounted = false;
};
