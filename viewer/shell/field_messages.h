#pragma once
// What both windows say when a field cannot be taken as typed, and how they read a number field.
#include <optional>
#include <string>
#include <string_view>

inline constexpr const char* kNotAnInteger = "Please enter an integer.";
inline constexpr int kLargestOctet = 255;

// For an address field typed past its limit (the value is then set to the limit).
std::string OctetOutOfRange(long value);

// A number field's value: blanks around it, an optional sign and decimal digits that fit an int;
// nothing else is a number (kNotAnInteger is then shown).
std::optional<int> IntegerField(std::string_view text);
