#pragma once
// What a started program is given: its environment and its argument and environment arrays.
#include <string>
#include <vector>

// This process's environment less what the service manager told it about itself, and, for a program
// that gets no display, less the display variables.
std::vector<std::string> InheritedEnvironment(bool withoutDisplay);

// Pointers to the strings, closed by a null, as execve takes them. Valid while strings is unchanged.
std::vector<char*> NullTerminated(std::vector<std::string>& strings);
