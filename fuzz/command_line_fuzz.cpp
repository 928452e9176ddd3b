// The Windows command line splitter on any text: it ends, and what it gives back comes from the input.
#include <string>

#include "fuzz_target.h"
#include "winapi/process/command_line_words.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string line(reinterpret_cast<const char*>(data), size);
    const SplitCommand split = SplitWindowsCommandLine(line);
    std::size_t total = split.program.size();
    for (const std::string& arg : split.args)
        total += arg.size();
    // Quotes and backslashes are only ever taken away, never added.
    FUZZ_CHECK(total <= line.size());
    return 0;
}
