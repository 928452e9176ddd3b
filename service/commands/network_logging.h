#pragma once
// The engine's command line and the switch between normal and network logging.
#include <string>

enum class LoggingTarget { Normal, Network };

// Rewrites the INI file's CommandLine lines so that the engine is started for the target mode. True
// when it did, or the file asks for that mode already; false (logged) when nothing was switched.
bool SwitchNetworkLogging(const std::string& iniPath, LoggingTarget target);

// Every line of content, its line end removed, with CommandLine lines rewritten for the target and
// CR LF after each.
std::string RewriteCommandLines(const std::string& content, LoggingTarget target);
