// The logging switch's rewrite on any INI content: every line keeps its place, ends in CR LF, and a
// second rewrite for the same mode changes nothing.
#include <algorithm>
#include <string>

#include "fuzz_target.h"
#include "commands/network_logging.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string content(reinterpret_cast<const char*>(data), size);
    for (LoggingTarget target : {LoggingTarget::Network, LoggingTarget::Normal}) {
        const std::string once = RewriteCommandLines(content, target);
        FUZZ_CHECK(RewriteCommandLines(once, target) == once);
        const auto lines = std::count(content.begin(), content.end(), '\n') +
                           (!content.empty() && content.back() != '\n' ? 1 : 0);
        FUZZ_CHECK(std::count(once.begin(), once.end(), '\n') == lines);
        FUZZ_CHECK(once.empty() || (once.size() >= 2 && once.compare(once.size() - 2, 2, "\r\n") == 0));
    }
    return 0;
}
