#include "shell/field_messages.h"

#include <charconv>

std::string OctetOutOfRange(long value)
{
    return std::to_string(value) + " is not a valid entry. Please specify a value between 0 and " +
           std::to_string(kLargestOctet) + ".";
}

std::optional<int> IntegerField(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return std::nullopt;
    text = text.substr(first, text.find_last_not_of(" \t") - first + 1);
    if (!text.empty() && text[0] == '+')
        text.remove_prefix(1);
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size())
        return std::nullopt;
    return value;
}
