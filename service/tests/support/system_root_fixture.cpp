#include "support/system_root_fixture.h"
#include "log/log.h"

#include <filesystem>

#include "support/files.h"

SystemRootFixture::SystemRootFixture() : m_env("ORVNT_ROOT", m_root.path())
{
    std::filesystem::create_directories(m_root / "windows");
}

std::string SystemRootFixture::Log() const { return ReadFile(LogPath()); }

void SystemRootFixture::SetAppPathsKey(const std::string& content) const
{
    // Folder names in another case than the key's: look-ups ignore case.
    std::string folder = m_root / "registry/HKEY_LOCAL_MACHINE/Software/Microsoft/Windows/CurrentVersion/APP PATHS";
    std::filesystem::create_directories(folder);
    WriteFile(folder + "/orvandis.EXE.key", content);
}
