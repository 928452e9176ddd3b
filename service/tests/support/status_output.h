#pragma once
// What "ORVNTService -s" prints, split into its fields.
#include <string>
#include <vector>

#include "support/service_fixture.h"

struct SlotLine {
    int slot = -1;
    std::string state, pid, date, time, restarts, delay, command;
};

struct Status {
    int exitCode = -1;
    std::string first;  // "name state"
    std::vector<SlotLine> slots;
    std::string out, err;
};

// Runs -s with the arguments (as uid, or -1: as the caller) and splits what it prints; a slot line
// without all its fields, or without its line end, fails the test.
Status RunStatus(const ServiceFixture& svc, std::vector<std::string> args = {"-s"}, int uid = -1);
