#pragma once
#include <string>

// A fresh folder under $TMPDIR (or /tmp; on Windows, the user's temporary folder), removed with everything in it at destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return m_path; }
#if defined(_WIN32)
    std::string operator/(const std::string& name) const { return m_path + "\\" + name; }
#else
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }
#endif

private:
    std::string m_path;
};

// Sets an environment variable for the lifetime of the object, restoring the old value after.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string m_name;
    bool m_had = false;
    std::string m_old;
};
