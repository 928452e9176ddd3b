#pragma once
// A slot's Environment key: the variables its program gets set or removed, on top of the service's
// own environment.
//
//   Environment=NAME=value OTHER="a value with blanks" -REMOVED
//
// Entries are separated by blanks. NAME=value sets NAME; -NAME removes it. A name is letters, digits
// and '_', not starting with a digit. In a value, double quotes group blanks and are dropped, and a
// backslash takes the next character as it is (\" \\ \ ), inside quotes or not. Later entries win.
#include <string>
#include <vector>

struct EnvironmentChange {
    std::string name;
    bool remove = false;
    std::string value;
};

// False, with what is wrong in error, for a value that is not entries as above: nothing is guessed.
bool ParseEnvironmentKey(const std::string& text, std::vector<EnvironmentChange>& changes, std::string& error);

// The service's own environment with the changes made, as an environment block for CreateProcessA.
std::vector<char> EnvironmentBlockWith(const std::vector<EnvironmentChange>& changes);
