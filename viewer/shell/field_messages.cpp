#include "shell/field_messages.h"

std::string OctetOutOfRange(long value)
{
    return std::to_string(value) + " is not a valid entry. Please specify a value between 0 and " +
           std::to_string(kLargestOctet) + ".";
}
