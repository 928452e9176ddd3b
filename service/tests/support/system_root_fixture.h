#pragma once
#include <string>

#include "support/temp_dir.h"

// A temporary system root (ORVNT_ROOT) with its windows/ folder, and the host's log inside it.
class SystemRootFixture {
public:
    SystemRootFixture();
    const TempDir& root() const { return m_root; }
    std::string operator/(const std::string& name) const { return m_root / name; }
    std::string LogPath() const { return m_root / "ORVNTService.log"; }
    std::string Log() const;
    // Writes the engine's App Paths key with the given file content.
    void SetAppPathsKey(const std::string& content) const;

private:
    TempDir m_root;
    ScopedEnv m_env;
};
