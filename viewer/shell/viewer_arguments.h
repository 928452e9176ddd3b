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
    bool help = false;                     // --help or -h: print the options and end
    bool version = false;                  // --version: print the version and end
};

inline constexpr const char* kViewerUsage =
    "usage: OrvandisEnterpriseViewer [--reconnect] [--open FILE [--follow]] [HOST[:PORT]]";

// What --help prints: the usage line and one line per option.
inline constexpr const char* kViewerHelp =
    "usage: OrvandisEnterpriseViewer [--reconnect] [--open FILE [--follow]] [HOST[:PORT]]\n"
    "  HOST[:PORT]     connect to the server at HOST (a name or an IPv4 address), port PORT (default 2000)\n"
    "  --reconnect     reconnect automatically for this run\n"
    "  --open FILE     show the log file FILE instead of a server\n"
    "  --follow        with --open: follow the file as it grows\n"
    "  --help, -h      print this list\n"
    "  --version       print the viewer's version\n"
    "Exit status: 0, or 2 for arguments it cannot take (1 without a display to show the window on).\n";

// The words after the program's name. False with a one-line reason for an unknown switch, a second
// server or a server that cannot be taken.
bool ParseViewerArguments(const std::vector<std::string>& words, ViewerArguments& arguments, std::string& error);
