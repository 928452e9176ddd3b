#include "settings/ini_check.h"

#include <algorithm>
#include <cctype>

#include "log/log.h"
#include "log/text_format.h"
#include "settings/ini_snapshot.h"
#include "settings/ini_values.h"
#include "settings/known_keys.h"
#include "settings/settings.h"

namespace {
std::string Lower(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The edit distance, without regard to case.
std::size_t Distance(const std::string& a, const std::string& b)
{
    const std::string x = Lower(a), y = Lower(b);
    std::vector<std::size_t> row(y.size() + 1);
    for (std::size_t j = 0; j <= y.size(); ++j)
        row[j] = j;
    for (std::size_t i = 1; i <= x.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= y.size(); ++j) {
            const std::size_t up = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (x[i - 1] == y[j - 1] ? 0 : 1)});
            diagonal = up;
        }
    }
    return row[y.size()];
}

// The closest of names to written, when it is close: at most 2 edits, and fewer than a third of it.
std::string Nearest(const std::string& written, const std::vector<std::string>& names)
{
    std::string best;
    std::size_t bestDistance = 3;
    for (const std::string& name : names) {
        const std::size_t d = Distance(written, name);
        if (d < bestDistance && d * 3 < std::max<std::size_t>(name.size(), 3)) {
            best = name;
            bestDistance = d;
        }
    }
    return best;
}

std::string Suggestion(const std::string& nearest, const char* open = "", const char* close = "")
{
    return nearest.empty() ? "" : Format(" (did you mean %s%s%s?)", open, nearest.c_str(), close);
}

// The slot a section names: "Process7" is 7; -1 for anything else.
std::int32_t SlotOf(const std::string& section)
{
    const std::string lower = Lower(section);
    if (lower.rfind("process", 0) != 0 || lower.size() == 7 || lower.size() > 11)
        return -1;
    const std::string digits = lower.substr(7);
    if (digits.find_first_not_of("0123456789") != std::string::npos || (digits.size() > 1 && digits[0] == '0'))
        return -1;
    return IniNumber(digits);
}

bool Known(const std::string& key, const std::vector<std::string>& names)
{
    return std::any_of(names.begin(), names.end(), [&](const std::string& n) { return Lower(n) == Lower(key); });
}
}  // namespace

std::vector<std::string> UnreadNames(const IniSnapshot& ini, std::int32_t procCount, bool commandLines)
{
    const std::vector<std::string> settingsKeys(std::begin(kSettingsKeys), std::end(kSettingsKeys));
    const std::vector<std::string> processKeys(std::begin(kProcessKeys), std::end(kProcessKeys));
    // A ProcCount past the limit is refused at the start (with its own entry): no slot is read then.
    const std::int32_t configured = procCount;
    procCount = std::min(procCount, kMostProcesses);
    std::vector<std::string> sections{"Settings"};
    for (std::int32_t n = 0; n < procCount; ++n)
        sections.push_back(ProcessSection(n));
    const char* file = ini.Path().c_str();
    std::vector<std::string> told;
    for (const ProfileText::Names& written : ini.Text().Written()) {
        const bool settings = Lower(written.section) == "settings";
        const std::int32_t slot = SlotOf(written.section);
        if (!settings && (slot < 0 || slot >= configured)) {
            std::string why = slot >= 0 ? Format(" is past ProcCount (%d): nothing reads it", configured)
                                        : std::string(" is neither [Settings] nor a [ProcessN]: nothing reads it");
            told.push_back(Format("Section [%s] of '%s'%s%s", written.section.c_str(), file, why.c_str(),
                                  slot >= 0 ? "" : Suggestion(Nearest(written.section, sections), "[", "]").c_str()));
            continue;
        }
        const std::vector<std::string>& keys = settings ? settingsKeys : processKeys;
        for (const std::string& key : written.keys)
            if (!Known(key, keys))
                told.push_back(Format("Key %s in [%s] of '%s' is not one the service host reads%s", key.c_str(),
                                      written.section.c_str(), file, Suggestion(Nearest(key, keys)).c_str()));
    }
    for (std::int32_t n = 0; n < procCount && commandLines; ++n)
        if (ProcessKey(ini, n, "CommandLine", "").empty())
            told.push_back(Format("Process %d has no CommandLine in '%s': it is not started", n, file));
    return told;
}

void TellUnreadNames(const IniSnapshot& ini, std::int32_t procCount, bool commandLines)
{
    for (const std::string& entry : UnreadNames(ini, procCount, commandLines))
        Log(entry + "\n");
}
