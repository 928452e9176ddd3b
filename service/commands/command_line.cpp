#include "commands/command_line.h"

#include <strings.h>

#include "log/text_format.h"
#include "settings/ini_values.h"

namespace {
bool Is(const char* arg, const char* option) { return strcasecmp(arg, option) == 0; }
// The status option, the one that also takes the '/' form.
bool IsStatus(const char* arg) { return Is(arg, "-s") || Is(arg, "/s"); }
bool IsHelp(const char* arg) { return Is(arg, "--help") || Is(arg, "-h") || Is(arg, "/?"); }

// A process number as -b takes it: a whole number, with a sign or not (one outside 0 to 127 is refused
// when it is carried out, as it always was).
bool ProcessNumber(const char* word, std::int32_t& n)
{
    std::string digits = word;
    if (!digits.empty() && (digits[0] == '-' || digits[0] == '+'))
        digits.erase(0, 1);
    if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos)
        return false;
    n = IniNumber(word);
    return true;
}
}  // namespace

Command ParseCommandLine(int argc, const char* const* argv)
{
    Command cmd;
    const int n = argc - 1;
    if (n == 1) {
        const char* a = argv[1];
        if (Is(a, "-n"))
            cmd.action = CommandAction::NormalLogging;
        else if (Is(a, "-l"))
            cmd.action = CommandAction::NetworkLogging;
        else if (Is(a, "-u"))
            cmd.action = CommandAction::Remove;
        else if (Is(a, "-i"))
            cmd.action = CommandAction::Install;
        else if (Is(a, "-b"))
            cmd.action = CommandAction::RestartService;
        else if (IsStatus(a))
            cmd.action = CommandAction::Status;
        else if (IsHelp(a))
            cmd.action = CommandAction::Help;
        else if (Is(a, "--version"))
            cmd.action = CommandAction::Version;
    } else if (n == 2 && Is(argv[1], "-b")) {
        if (ProcessNumber(argv[2], cmd.number)) {
            cmd.action = CommandAction::Bounce;
        } else {
            cmd.action = CommandAction::Usage;
            cmd.problem = "-b takes a process number from 0 to 126, or 127 for every process, not " +
                          QuotedAsTyped(argv[2]) + "; nothing is bounced";
        }
    } else if (n == 2 && Is(argv[1], "-e")) {
        if (ProcessNumber(argv[2], cmd.number)) {
            cmd.action = CommandAction::Hold;
        } else {
            cmd.action = CommandAction::Usage;
            cmd.problem = "-e takes a process number from 0 to 126, not " + QuotedAsTyped(argv[2]) + "; nothing is held";
        }
    } else if (n == 2 && Is(argv[1], "-k")) {
        cmd.action = CommandAction::Kill;
        cmd.name = argv[2];
    } else if (n == 2 && IsStatus(argv[1]) && Is(argv[2], "--json")) {
        cmd.action = CommandAction::Status;
        cmd.json = true;
    } else if (n == 2 && IsStatus(argv[1])) {
        cmd.action = CommandAction::Status;
        cmd.name = argv[2];
        cmd.nameGiven = true;
    } else if (n == 3 && IsStatus(argv[1]) && Is(argv[3], "--json")) {
        cmd.action = CommandAction::Status;
        cmd.name = argv[2];
        cmd.nameGiven = true;
        cmd.json = true;
    } else if (n >= 2 && Is(argv[1], "-r")) {
        cmd.action = CommandAction::Run;
        cmd.name = argv[2];
        cmd.args.assign(argv + 3, argv + argc);
    }
    if (cmd.action == CommandAction::ServiceStart && argc > 1)
        cmd.args.assign(argv + 1, argv + argc);
    return cmd;
}
