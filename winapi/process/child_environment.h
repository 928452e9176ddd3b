#pragma once
// What a started program is given: its environment and its argument and environment arrays.
#include <string>
#include <vector>

// This process's environment less what the service manager told it about itself, and, for a program
// that gets no display, less the display variables.
std::vector<std::string> InheritedEnvironment(bool withoutDisplay);

// The same filter over an environment block as CreateProcessA takes one ("NAME=value" strings, each
// closed by a NUL, the block by another).
std::vector<std::string> EnvironmentFromBlock(const char* block, bool withoutDisplay);

// Processes a service starts carry the service instance they belong to in this variable, which their
// own descendants inherit, so that what a dead instance left running can be found and ended.
constexpr const char* kInstanceVariable = "ORVNT_INSTANCE";

// Pointers to the strings, closed by a null, as execve takes them. Valid while strings is unchanged.
std::vector<char*> NullTerminated(std::vector<std::string>& strings);
