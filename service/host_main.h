#pragma once
// The service host's program: main's whole body, so that a test build of the host can run the same
// program on a clock of its own.
int ServiceHostMain(int argc, char** argv);
