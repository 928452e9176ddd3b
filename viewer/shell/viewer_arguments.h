#pragma once
// The viewer's command line, the same on both builds: [--reconnect] [--open FILE [--follow]] [HOST[:PORT]].
#include <optional>
#include <string>
#include <vector>

#include "shell/server_argument.h"

struct ViewerArguments {
    std::optional<ServerArgument> server;  // connected to once the window shows
    bool reconnect = false;                // "Reconnect automatically" on for this run
    std::string open;                      // a log file to show, instead of a server
    bool follow = false;                   // and to follow as it grows
};

inline constexpr const char* kViewerUsage =
    "usage: OrvandisEnterpriseViewer [--reconnect] [--open FILE [--follow]] [HOST[:PORT]]";

// The words after the program's name. False with a one-line reason for an unknown switch, a second
// server or a server that cannot be taken.
bool ParseViewerArguments(const std::vector<std::string>& words, ViewerArguments& arguments, std::string& error);
