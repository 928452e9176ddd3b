#pragma once
// What both windows say when a field cannot be taken as typed.
#include <string>

inline constexpr const char* kNotAnInteger = "Please enter an integer.";
inline constexpr int kLargestOctet = 255;

// For an address field typed past its limit (the value is then set to the limit).
std::string OctetOutOfRange(long value);
