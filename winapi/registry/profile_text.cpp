#include "winapi/registry/profile_text.h"

namespace {
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

std::string_view Unquote(std::string_view v)
{
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

std::string Lower(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

}  // namespace

// Walked line by line: only the first section of each name counts, and the first key of each name in it.
ProfileText::ProfileText(const std::string& content)
{
    auto& index = m_sections;
    std::map<std::string, std::string>* section = nullptr;  // null outside a section or in a repeated one
    // A UTF-8 byte order mark (Notepad writes one) is no part of the first line.
    size_t pos = content.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    while (pos < content.size()) {
        size_t end = content.find_first_of("\r\n", pos);
        if (end == std::string::npos)
            end = content.size();
        std::string_view line = Trim(std::string_view(content).substr(pos, end - pos));
        pos = end + 1;
        if (line.empty() || line.front() == ';')
            continue;
        if (line.front() == '[') {
            size_t close = line.find(']');
            const std::string_view written = Trim(line.substr(1, close == std::string_view::npos ? line.npos : close - 1));
            const std::string name = Lower(written);
            section = index.count(name) ? nullptr : &index[name];
            m_written.push_back({std::string(written), {}});
            continue;
        }
        size_t eq = line.find('=');
        if (eq == std::string_view::npos)
            continue;
        if (!m_written.empty())
            m_written.back().keys.emplace_back(Trim(line.substr(0, eq)));
        if (section == nullptr)
            continue;
        section->emplace(Lower(Trim(line.substr(0, eq))), std::string(Unquote(Trim(line.substr(eq + 1)))));
    }
}

std::optional<std::string> ProfileText::Value(std::string_view section, std::string_view key) const
{
    const auto inSection = m_sections.find(Lower(section));
    if (inSection == m_sections.end())
        return std::nullopt;
    const auto value = inSection->second.find(Lower(key));
    if (value == inSection->second.end())
        return std::nullopt;
    return value->second;
}

bool ProfileText::HasSection(std::string_view section) const { return m_sections.count(Lower(section)) > 0; }
