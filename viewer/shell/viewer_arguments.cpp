#include "shell/viewer_arguments.h"

bool ParseViewerArguments(const std::vector<std::string>& words, ViewerArguments& arguments, std::string& error)
{
    arguments = ViewerArguments{};
    for (const std::string& word : words) {
        if (word == "--reconnect") {
            arguments.reconnect = true;
            continue;
        }
        if (word.rfind("--", 0) == 0) {
            error = "unknown switch " + word;
            return false;
        }
        if (arguments.server) {
            error = "only one server can be given";
            return false;
        }
        ServerArgument server;
        if (!ParseServerArgument(word, server, error))
            return false;
        arguments.server = server;
    }
    return true;
}
