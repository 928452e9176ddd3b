#include "commands/status_lines.h"

#include <cstdio>
#include <sstream>
#include <vector>

#include "winapi/base/utf8_sequence.h"

namespace {
bool Digits(const std::string& s)
{
    return !s.empty() && s.size() <= 20 && s.find_first_not_of("0123456789") == std::string::npos;
}

bool DigitsOrAbsent(const std::string& s) { return s == "-" || Digits(s); }

// "nn/nn/nnnn" or "nn:nn:nn": digits with the separator at the given places.
bool Stamp(const std::string& s, const char* shape)
{
    if (s.size() != std::char_traits<char>::length(shape))
        return false;
    for (size_t i = 0; i < s.size(); ++i)
        if (shape[i] == 'n' ? (s[i] < '0' || s[i] > '9') : s[i] != shape[i])
            return false;
    return true;
}

bool State(const std::string& s)
{
    return s == "running" || s == "running/healthy" || (s.rfind("running/unhealthy:", 0) == 0 && Digits(s.substr(18))) ||
           s == "never-started" || s == "start-failed" || s == "held" || (s.rfind("ended:", 0) == 0 && Digits(s.substr(6)));
}

// Characters that change how a terminal shows the text around them without being control characters:
// text-direction marks and overrides, zero-width characters, line and paragraph separators, the soft
// hyphen and the byte order mark. A planted command line could hide or reorder what -s shows with them.
bool Invisible(char32_t code)
{
    return code == 0xAD || code == 0x61C || code == 0x180E || (code >= 0x200B && code <= 0x200F) ||
           (code >= 0x2028 && code <= 0x202E) || (code >= 0x2060 && code <= 0x206F) || code == 0xFEFF ||
           (code >= 0xFFF9 && code <= 0xFFFB);
}
}  // namespace

std::vector<std::string> SlotLineFields(const std::string& line)
{
    std::vector<std::string> fields;
    size_t at = 0;
    for (int i = 0; i < 7; ++i) {
        const size_t space = line.find(' ', at);
        if (space == std::string::npos)
            return {};
        fields.push_back(line.substr(at, space - at));
        at = space + 1;
    }
    fields.push_back(line.substr(at));
    return fields;
}

bool IsEndLine(const std::string& line)
{
    if (line.size() > 240)
        return false;
    const size_t first = line.find(' '), second = line.find(' ', first + 1), third = line.find(' ', second + 1);
    if (first == std::string::npos || second == std::string::npos || third == std::string::npos)
        return false;
    const std::string how = line.substr(third + 1);
    if (how.empty() || how.size() > 200)
        return false;
    for (char c : how)
        if (c < 0x20 || c > 0x7e)
            return false;
    return Digits(line.substr(0, first)) && Stamp(line.substr(first + 1, second - first - 1), "nn/nn/nnnn") &&
           Stamp(line.substr(second + 1, third - second - 1), "nn:nn:nn");
}

std::string JsonString(const std::string& text)
{
    std::string out = "\"";
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
            ++i;
        } else if (c < 0x20 || c == 0x7f) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
            ++i;
        } else if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
        } else {
            char32_t code = 0;
            const int n = Utf8Sequence(text, i, code);
            if (n == 0) {
                out += "\\ufffd";
                ++i;
            } else {
                out.append(text, i, static_cast<size_t>(n));
                i += static_cast<size_t>(n);
            }
        }
    }
    return out + "\"";
}

bool IsSlotLine(const std::string& line)
{
    if (line.size() > kLongestSlotLine)
        return false;
    // "slot state pid date time restarts delay command", the command possibly empty.
    std::vector<std::string> fields;
    size_t at = 0;
    for (int i = 0; i < 7; ++i) {
        const size_t space = line.find(' ', at);
        if (space == std::string::npos)
            return false;
        fields.push_back(line.substr(at, space - at));
        at = space + 1;
    }
    const bool started = fields[3] != "-";
    return Digits(fields[0]) && State(fields[1]) && DigitsOrAbsent(fields[2]) &&
           (started ? Stamp(fields[3], "nn/nn/nnnn") && Stamp(fields[4], "nn:nn:nn") : fields[4] == "-") &&
           Digits(fields[5]) && DigitsOrAbsent(fields[6]);
}

std::string EscapedForTerminal(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        char32_t code = 0;
        const int n = Utf8Sequence(text, i, code);
        const bool control = code < 0x20 || code == 0x7F || (code >= 0x80 && code < 0xA0);
        if (n > 0 && code == '\\') {
            out += "\\\\";  // so that a literal "\x1b" in the text never reads as an escaped byte
            ++i;
            continue;
        }
        if (n > 0 && Invisible(code)) {
            char escaped[12];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(code));
            out += escaped;
            i += static_cast<size_t>(n);
            continue;
        }
        if (n > 0 && !control) {
            out.append(text, i, static_cast<size_t>(n));
            i += static_cast<size_t>(n);
            continue;
        }
        // A control character's bytes, or one byte that starts no valid sequence.
        for (int k = 0; k < (n > 0 ? n : 1); ++k) {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02x", static_cast<unsigned char>(text[i + k]));
            out += hex;
        }
        i += n > 0 ? static_cast<size_t>(n) : 1;
    }
    return out;
}

bool NextPublishedLine(const std::string& published, size_t& at, std::string& line)
{
    const size_t end = at < published.size() ? published.find('\n', at) : std::string::npos;
    if (end == std::string::npos)
        return false;
    line = published.substr(at, end - at);
    at = end + 1;
    return true;
}
