#include "shell/viewer_arguments.h"

bool ParseViewerArguments(const std::vector<std::string>& words, ViewerArguments& arguments, std::string& error)
{
    arguments = ViewerArguments{};
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (word == "--help" || word == "-h" || word == "--version") {
            (word == "--version" ? arguments.version : arguments.help) = true;
            return true;
        }
        if (word == "--reconnect" || word == "--follow") {
            (word == "--follow" ? arguments.follow : arguments.reconnect) = true;
            continue;
        }
        if (word == "--open") {
            if (i + 1 == words.size() || words[i + 1].empty()) {
                error = "--open needs a file";
                return false;
            }
            arguments.open = words[++i];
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
    if (arguments.follow && arguments.open.empty()) {
        error = "--follow needs --open FILE";
        return false;
    }
    if (!arguments.open.empty() && arguments.server) {
        error = "a file or a server, not both";
        return false;
    }
    return true;
}
