#pragma once
// An INI text read the way GetPrivateProfileStringA reads a file: blank lines and lines beginning with
// ';' are skipped; names are compared without case; only the first section of each name counts, and the
// first key of each name in it; a value's blanks at either end and one pair of quotes around it go; a
// UTF-8 byte order mark is no part of the first line. The layer's own extension on both builds: it lets
// a caller read one copy of a file, taken once, for every key it needs.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class ProfileText {
public:
    ProfileText() = default;
    explicit ProfileText(const std::string& content);
    std::optional<std::string> Value(std::string_view section, std::string_view key) const;
    bool HasSection(std::string_view section) const;

    // Every section and its keys as the text writes them, in the text's order (repeats included).
    struct Names {
        std::string section;
        std::vector<std::string> keys;
    };
    const std::vector<Names>& Written() const { return m_written; }

private:
    std::map<std::string, std::map<std::string, std::string>> m_sections;  // names in lower case
    std::vector<Names> m_written;
};
