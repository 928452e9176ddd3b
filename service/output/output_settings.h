#pragma once
// Where a slot's standard output and error go, from the keys OutputFile, ErrorFile, OutputMaxBytes and
// OutputKeep of its section.
#include <cstdint>
#include <string>

struct OutputSettings {
    std::string outputFile;  // empty: not captured
    std::string errorFile;   // empty: not captured; the same as outputFile: one stream with it
    std::int64_t maxBytes = 0;  // 0: never rotated
    std::int32_t keep = 5;

    bool Captures() const { return !outputFile.empty() || !errorFile.empty(); }
    bool ErrorWithOutput() const { return !outputFile.empty() && errorFile == outputFile; }
};

constexpr std::int32_t kDefaultOutputKeep = 5;
constexpr std::int32_t kMostOutputKeep = 999;

// The keys' values as read (an absent key is empty). OutputFile "-" or empty: not captured. ErrorFile
// empty: with the output; "-": not captured. A relative path is taken in workingDir (when that is not
// empty). A size or count that is not a number, or is negative, counts as absent.
OutputSettings MakeOutputSettings(const std::string& outputFile, const std::string& errorFile,
                                  const std::string& maxBytes, const std::string& keep, const std::string& workingDir);

// A whole, non-negative decimal number of at most 18 digits; else fallback.
std::int64_t OutputCount(const std::string& text, std::int64_t fallback);
