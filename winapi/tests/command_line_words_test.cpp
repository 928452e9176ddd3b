#include <gtest/gtest.h>

#include "winapi/process/command_line_words.h"

TEST(CommandLineWords, SplitsLikeTheCRuntime)
{
    using Args = std::vector<std::string>;
    struct Case {
        std::string line;
        std::string program;
        Args args;
    } cases[] = {
        {"prog", "prog", {}},
        {"  prog  a   b ", "prog", {"a", "b"}},
        {"\"C:\\Program Files\\x.exe\" -FS", "C:\\Program Files\\x.exe", {"-FS"}},
        {"\"unterminated program", "unterminated program", {}},
        {"p\\a\\b c\\d", "p\\a\\b", {"c\\d"}},
        {"p \"a b\" c", "p", {"a b", "c"}},
        {"p a\"b c\"d", "p", {"ab cd"}},
        {"p \\\"a", "p", {"\"a"}},
        {"p \\\\\"a b\"", "p", {"\\a b"}},
        {"p \\\\\\\"a", "p", {"\\\"a"}},
        {"p a\\\\b", "p", {"a\\\\b"}},
        {"p \"a\"\"b\"", "p", {"a\"b"}},
        {"p \"\"", "p", {""}},
        {"p\ta\tb", "p", {"a", "b"}},
        {"p \"open quote to the end", "p", {"open quote to the end"}},
        {"", "", {}},
    };
    for (const Case& c : cases) {
        SplitCommand s = SplitWindowsCommandLine(c.line);
        EXPECT_EQ(s.program, c.program) << c.line;
        EXPECT_EQ(s.args, c.args) << c.line;
    }
}
