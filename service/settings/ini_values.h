#pragma once
// Values of the service host's INI file.
#include <cstddef>
#include <cstdint>
#include <string>

// The longest value read: far past any command line a system takes (Linux: 128 KiB a word, Windows:
// 32,767 characters). A longer one is read to this length, with an entry saying so.
constexpr std::size_t kIniValueLimit = 1u << 20;

// One key's value, whole (see kIniValueLimit), or the default.
std::string ReadIniString(const std::string& iniPath, const char* section, const char* key, const char* defaultValue);

// A decimal integer: optional leading blanks, an optional sign, digits up to the first other
// character; no digits gives 0. Values beyond the 32-bit range saturate.
std::int32_t IniNumber(const std::string& text);

// Yes when the first character is 'Y', 'y' or '1'.
bool IniYes(const std::string& text);

// "Process%d" of a slot number.
std::string ProcessSection(int slot);
