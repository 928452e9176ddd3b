#include "settings/slot_environment.h"

#include <cstring>

#include "winapi/process/process.h"

namespace {
bool NameChar(char c, bool first)
{
    return c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (!first && c >= '0' && c <= '9');
}

bool ValidName(const std::string& name)
{
    if (name.empty())
        return false;
    for (size_t i = 0; i < name.size(); ++i)
        if (!NameChar(name[i], i == 0))
            return false;
    return true;
}

bool Blank(char c) { return c == ' ' || c == '\t'; }

// Windows compares variable names without regard to case; Linux does not.
bool SameName(const std::string& entry, const std::string& name)
{
    if (entry.size() <= name.size() || entry[name.size()] != '=')
        return false;
#if defined(_WIN32)
    return _strnicmp(entry.c_str(), name.c_str(), name.size()) == 0;
#else
    return entry.compare(0, name.size(), name) == 0;
#endif
}

// One entry from at (a blank or the end after it); false with error on a malformed one.
bool ReadEntry(const std::string& text, size_t& at, std::string& entry, std::string& error)
{
    bool quoted = false;
    for (; at < text.size(); ++at) {
        const char c = text[at];
        if (c == '\\') {
            if (++at == text.size()) {
                error = "it ends in a backslash";
                return false;
            }
            entry += text[at];
        } else if (c == '"') {
            quoted = !quoted;
        } else if (Blank(c) && !quoted) {
            break;
        } else {
            entry += c;
        }
    }
    if (quoted) {
        error = "a double quote is not closed";
        return false;
    }
    return true;
}
}  // namespace

bool ParseEnvironmentKey(const std::string& text, std::vector<EnvironmentChange>& changes, std::string& error)
{
    changes.clear();
    size_t at = 0;
    for (;;) {
        while (at < text.size() && Blank(text[at]))
            ++at;
        if (at == text.size())
            return true;
        const size_t begin = at;
        // The name is read as it stands, up to '=' (or the entry's end for a removal): no quotes in it.
        const bool remove = text[at] == '-';
        if (remove)
            ++at;
        size_t nameEnd = at;
        while (nameEnd < text.size() && text[nameEnd] != '=' && !Blank(text[nameEnd]))
            ++nameEnd;
        EnvironmentChange change;
        change.name = text.substr(at, nameEnd - at);
        change.remove = remove;
        const std::string shown = text.substr(begin, nameEnd - begin);
        if (!ValidName(change.name)) {
            error = "'" + shown + "' is not a variable's name";
            return false;
        }
        at = nameEnd;
        if (remove) {
            if (at < text.size() && text[at] == '=') {
                error = "'" + shown + "' removes a variable and cannot set it";
                return false;
            }
        } else {
            if (at == text.size() || text[at] != '=') {
                error = "'" + shown + "' has no '=' and no value";
                return false;
            }
            ++at;
            if (!ReadEntry(text, at, change.value, error))
                return false;
        }
        changes.push_back(std::move(change));
    }
}

std::vector<char> EnvironmentBlockWith(const std::vector<EnvironmentChange>& changes)
{
    std::vector<std::string> entries;
    if (char* own = GetEnvironmentStringsA()) {
        for (const char* e = own; *e != '\0'; e += std::strlen(e) + 1)
            entries.emplace_back(e);
        FreeEnvironmentStringsA(own);
    }
    for (const EnvironmentChange& change : changes) {
        for (size_t i = 0; i < entries.size();) {
            if (SameName(entries[i], change.name))
                entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(i));
            else
                ++i;
        }
        if (!change.remove)
            entries.push_back(change.name + "=" + change.value);
    }
    std::vector<char> block;
    for (const std::string& e : entries)
        block.insert(block.end(), e.c_str(), e.c_str() + e.size() + 1);
    block.push_back('\0');
    if (entries.empty())
        block.push_back('\0');  // an empty block is two NULs
    return block;
}
