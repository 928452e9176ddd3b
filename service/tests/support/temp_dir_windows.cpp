#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>

#include "support/temp_dir.h"

TempDir::TempDir()
{
    static std::atomic<unsigned> counter{0};
    char base[MAX_PATH];
    DWORD n = GetTempPathA(sizeof base, base);
    if (n == 0 || n >= sizeof base)
        std::abort();
    for (int attempt = 0; attempt < 100; ++attempt) {
        m_path = std::string(base) + "orvnt-test-" + std::to_string(GetCurrentProcessId()) + "-" +
                 std::to_string(counter++);
        if (CreateDirectoryA(m_path.c_str(), nullptr))
            return;
    }
    std::abort();
}

TempDir::~TempDir()
{
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

ScopedEnv::ScopedEnv(const char* name, const std::string& value) : m_name(name)
{
    if (const char* old = std::getenv(name)) {
        m_had = true;
        m_old = old;
    }
    SetEnvironmentVariableA(name, value.c_str());
    _putenv_s(name, value.c_str());
}

ScopedEnv::~ScopedEnv()
{
    SetEnvironmentVariableA(m_name.c_str(), m_had ? m_old.c_str() : nullptr);
    _putenv_s(m_name.c_str(), m_had ? m_old.c_str() : "");
}
