#pragma once
// The folder that holds the imitated Windows system: windows/, registry/ and services/.
#include <string>

// ORVNT_ROOT when set; otherwise /var/lib/orvnt for root and $XDG_STATE_HOME/orvnt
// (~/.local/state/orvnt) for other users. No trailing slash.
std::string SystemRoot();

// The Windows directory, where a bare profile file name is looked up.
std::string WindowsDirectory();
