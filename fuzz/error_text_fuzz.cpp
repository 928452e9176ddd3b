// The error text of any code: "<name>: <text>" with no trailing white space.
#include <cctype>
#include <cstring>
#include <string>

#include "fuzz_target.h"
#include "net/network_texts.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    DWORD code = 0;
    std::memcpy(&code, data, std::min(size, sizeof code));
    const std::string text = GetErrorText(code);
    FUZZ_CHECK(!text.empty() && text.find(": ") != std::string::npos);
    FUZZ_CHECK(!std::isspace(static_cast<unsigned char>(text.back())));
    return 0;
}
