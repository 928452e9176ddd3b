// The INI file reader on any file content: the value always fits the buffer, NUL-terminated, and a key
// that is asked for twice reads the same. (A NUL byte inside a value is copied like any other byte.)
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_target.h"
#include "winapi/registry/profile.h"

namespace {
// One file for the whole run, removed when the run ends.
char g_path[] = "/tmp/orvnt-fuzz-ini-XXXXXX";

std::string TempFile()
{
    static const bool made = [] {
        int fd = mkstemp(g_path);
        if (fd >= 0)
            close(fd);
        std::atexit([] { unlink(g_path); });
        return fd >= 0;
    }();
    return made ? g_path : "";
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string path = TempFile();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    // The names asked for: the usual ones, and one taken from the input's first line.
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string first = text.substr(0, std::min(text.find('\n'), std::size_t{40}));
    const std::string section = first.substr(0, first.find('=')), key = first.substr(first.find('=') + 1);
    const char* names[][2] = {{"Settings", "ServiceName"}, {"Process0", "CommandLine"}, {section.c_str(), key.c_str()}};
    for (auto& name : names) {
        for (DWORD bufferSize : {1u, 8u, 500u}) {
            char a[500], b[500];
            std::memset(a, 'x', sizeof a);
            DWORD n = GetPrivateProfileStringA(name[0], name[1], "default", a, bufferSize, path.c_str());
            FUZZ_CHECK(n < bufferSize && a[n] == '\0');
            DWORD m = GetPrivateProfileStringA(name[0], name[1], "default", b, bufferSize, path.c_str());
            FUZZ_CHECK(m == n && std::memcmp(a, b, n) == 0);
        }
    }
    return 0;
}
