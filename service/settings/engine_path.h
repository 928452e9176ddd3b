#pragma once
// The engine's command line or folder, from its App Paths registry entry or the built-in defaults.
#include <string>

enum class EnginePathMode { CommandLine, Folder };

constexpr const char* kEngineAppPathsKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Orvandis.exe";
constexpr const char* kEngineFileName = "Orvandis.exe";
constexpr const char* kDefaultEngineFolder = "C:\\Program Files\\Corvalen Software\\Orvandis Pro";
constexpr const char* kDefaultEngineCommandLine = "\"C:\\Program Files\\Corvalen Software\\Orvandis Pro\\orvandis.exe\" -FS";
constexpr const char* kDefaultEngineNetworkCommandLine =
    "\"C:\\Program Files\\Corvalen Software\\Orvandis Pro\\orvandis.exe\" -FSL";

// In command-line mode, writes "Set Network Logging" to the log whenever the result asks for
// network logging (the network-logging flag is set).
std::string GetEnginePath(EnginePathMode mode);
