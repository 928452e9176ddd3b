#pragma once
// One reading of the INI file, taken whole: a start of many slots, a bounce and a prompt restart each
// read every key they need from one snapshot, so that a file rewritten meanwhile never gives a slot
// half of its old values and half of its new ones.
#include <cstdint>
#include <string>

#include "winapi/registry/profile_text.h"

class IniSnapshot {
public:
    enum class Reading {
        Whole,     // read, and not changing
        Missing,   // no such file, or it cannot be read: every key has its default
        Empty,     // empty each time it was read
        Changing,  // changing (or just written) each time it was read
    };
    // How often a file that is empty, changing or written within the last kSettleMs is read again.
    static constexpr int kAttempts = 5;
    static constexpr int kSettleMs = 100;

    // Reads path; a file that is empty, that changes while it is read, or that was written within the
    // last kSettleMs is read again (kSettleMs apart, kAttempts times at most).
    static IniSnapshot Take(const std::string& path);

    Reading reading() const { return m_reading; }
    // Whether processes may be started from it: read whole, or missing (every key its default, as
    // before any snapshot).
    bool Usable() const { return m_reading == Reading::Whole || m_reading == Reading::Missing; }
    std::string Key(const std::string& section, const char* key, const char* def) const;
    const std::string& Path() const { return m_path; }
    const ProfileText& Text() const { return m_text; }

private:
    std::string m_path;
    Reading m_reading = Reading::Missing;
    ProfileText m_text;
};

// A key of section Process<n> in a snapshot.
std::string ProcessKey(const IniSnapshot& ini, std::int32_t n, const char* key, const char* def);

// What a snapshot that cannot be used says, for the log: "" when it can be.
std::string UnusableReading(const IniSnapshot& ini);
