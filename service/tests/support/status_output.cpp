#include "support/status_output.h"

#include <gtest/gtest.h>

#include <sstream>

Status RunStatus(const ServiceFixture& svc, std::vector<std::string> args, int uid)
{
    ProgramOutput output;
    Status s;
    s.exitCode = svc.RunCapturing(args, output, uid);
#if defined(_WIN32)
    // A console program's standard output is in text mode there: each line feed goes out as CR LF.
    for (std::string* text : {&output.out, &output.err})
        for (size_t at; (at = text->find("\r\n")) != std::string::npos;)
            text->erase(at, 1);
#endif
    s.out = output.out;
    s.err = output.err;
    std::istringstream in(output.out);
    std::getline(in, s.first);
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        SlotLine l;
        fields >> l.slot >> l.state >> l.pid >> l.date >> l.time >> l.restarts >> l.delay;
        std::getline(fields >> std::ws, l.command);
        EXPECT_FALSE(l.command.empty()) << "a torn or short line: " << line;
        s.slots.push_back(l);
    }
    EXPECT_TRUE(output.out.empty() || output.out.back() == '\n') << output.out;
    return s;
}
