#pragma once
#include <string>
#include <vector>

// Runs a program with arguments in a working directory and waits for it; returns its exit status,
// or -1 when it did not end within timeoutSeconds (it is then killed).
int RunProgram(const std::string& program, const std::vector<std::string>& args, const std::string& workDir,
               int timeoutSeconds = 60);

// The same as another user (uid and gid); only root can.
int RunProgramAs(unsigned uid, const std::string& program, const std::vector<std::string>& args,
                 const std::string& workDir, int timeoutSeconds = 60);

struct ProgramOutput {
    std::string out;  // standard output
    std::string err;  // standard error
};
// The same with the program's standard output and error kept; uid -1: as the caller.
int RunProgramCapturing(int uid, const std::string& program, const std::vector<std::string>& args,
                        const std::string& workDir, ProgramOutput& output);

// Copies the file at from to to, keeping it executable.
void CopyExecutable(const std::string& from, const std::string& to);
