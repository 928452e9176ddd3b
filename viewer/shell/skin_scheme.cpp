#include "shell/skin_scheme.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>

namespace {
std::string_view Trimmed(std::string_view s)
{
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

bool SameName(std::string_view a, std::string_view b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::optional<std::uint32_t> Colour(std::string_view text)
{
    if ((text.size() != 7 && text.size() != 4) || text[0] != '#')
        return std::nullopt;
    std::uint32_t rgb = 0;
    for (char c : text.substr(1)) {
        const int digit = HexDigit(c);
        if (digit < 0)
            return std::nullopt;
        rgb = text.size() == 7 ? (rgb << 4) | static_cast<std::uint32_t>(digit)
                               : (rgb << 8) | static_cast<std::uint32_t>(digit * 17);  // #rgb: each digit twice
    }
    return rgb;
}
}  // namespace

SkinScheme SkinScheme::FromText(std::string_view ini)
{
    SkinScheme scheme;
    bool inColours = false;
    while (!ini.empty()) {
        const auto end = ini.find('\n');
        const std::string_view line = Trimmed(ini.substr(0, end));
        ini = end == std::string_view::npos ? std::string_view{} : ini.substr(end + 1);
        if (line.empty() || line[0] == ';')
            continue;
        if (line[0] == '[') {
            inColours = SameName(line, "[Colors]");
            continue;
        }
        const auto eq = line.find('=');
        if (!inColours || eq == std::string_view::npos || eq == 0)
            continue;
        if (const std::optional<std::uint32_t> rgb = Colour(Trimmed(line.substr(eq + 1))))
            scheme.m_colours.push_back({std::string(Trimmed(line.substr(0, eq))), *rgb});
    }
    return scheme;
}

std::optional<SkinScheme> SkinScheme::FromFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return FromText(text);
}

std::optional<std::uint32_t> SkinScheme::Find(std::string_view name) const
{
    for (const SchemeColour& c : m_colours)
        if (SameName(c.name, name))
            return c.rgb;
    return std::nullopt;
}
