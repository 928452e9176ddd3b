// The manual page lists exactly the commands the program's own table has, and every key it reads.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

#include "commands/command_table.h"
#include "settings/known_keys.h"
#include "support/files.h"

namespace {
// The page's text with troff's escaped dashes as dashes.
std::string Page()
{
    std::string text = ReadFile(std::string(ORVNT_SOURCE_DIR) + "/packaging/man/ORVNTService.8");
    for (std::size_t p = text.find("\\-"); p != std::string::npos; p = text.find("\\-", p))
        text.replace(p, 2, "-");
    return text;
}

// The options a syntax names: "-r NAME [ARGS...]" gives "-r"; "--help, -h, /?" gives all three.
std::set<std::string> Options(const std::string& syntax)
{
    std::set<std::string> options;
    std::istringstream words(syntax);
    for (std::string w; words >> w;) {
        if (!w.empty() && w.back() == ',')
            w.pop_back();
        if (w[0] == '-' || w[0] == '/')
            options.insert(w);
    }
    return options;
}
}  // namespace

TEST(ManualPage, ListsEachCommandOfTheProgramsTableAndNoOther)
{
    const std::string page = Page();
    const std::string commands = page.substr(page.find(".SH COMMANDS"), page.find(".SH EXIT STATUS") - page.find(".SH COMMANDS"));
    std::set<std::string> table, listed;
    for (const CommandHelp& c : kCommandTable)
        for (const std::string& o : Options(c.syntax))
            table.insert(o);
    std::istringstream lines(commands);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(".B ", 0) == 0 || line.rfind(".BI ", 0) == 0) {
            std::string syntax = line.substr(line.find(' ') + 1);
            for (char& c : syntax)
                c = c == '"' ? ' ' : c;
            for (const std::string& o : Options(syntax))
                listed.insert(o);
        }
    EXPECT_EQ(listed, table);
    for (const CommandHelp& c : kCommandTable)
        EXPECT_NE(commands.find(c.what), std::string::npos) << "the page says what " << c.syntax << " does as --help does";
}

TEST(ManualPage, NamesEveryKeyTheProgramReads)
{
    const std::string page = Page();
    for (const char* key : kSettingsKeys)
        EXPECT_NE(page.find(std::string(".BR ") + key), std::string::npos) << key;
    for (const char* key : kProcessKeys)
        EXPECT_NE(page.find(std::string(".BR ") + key), std::string::npos) << key;
}

TEST(ManualPage, TheGuidesTableNamesEveryKeyTooAndOnlyThose)
{
    const std::string guide = ReadFile(std::string(ORVNT_SOURCE_DIR) + "/docs/operators-guide.md");
    std::set<std::string> known(std::begin(kSettingsKeys), std::end(kSettingsKeys));
    known.insert(std::begin(kProcessKeys), std::end(kProcessKeys));
    std::set<std::string> listed;
    std::istringstream lines(guide);
    for (std::string line; std::getline(lines, line);)
        for (const char* section : {"| `Settings` | `", "| `ProcessN` | `"})
            if (line.rfind(section, 0) == 0) {
                const std::size_t from = std::string(section).size();
                listed.insert(line.substr(from, line.find('`', from) - from));
            }
    EXPECT_EQ(listed, known);
}
