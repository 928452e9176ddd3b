#pragma once
// The skin scheme's colours, as both windows read them: the [Colors] section of the scheme's INI text,
// "Name = #rrggbb" (or "#rgb") a line; names compare without regard to case, as profile keys do, and a
// line whose value is no such colour is left out. Comments start with ';'.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct SchemeColour {
    std::string name;   // as the scheme spells it
    std::uint32_t rgb;  // 0xRRGGBB
};

class SkinScheme {
public:
    static SkinScheme FromText(std::string_view ini);
    // The file's text read and parsed; nullopt when it cannot be read.
    static std::optional<SkinScheme> FromFile(const std::string& path);

    const std::vector<SchemeColour>& Colours() const { return m_colours; }
    std::optional<std::uint32_t> Find(std::string_view name) const;

private:
    std::vector<SchemeColour> m_colours;  // in the file's order
};
