#pragma once
// A slot's output settings as its INI section gives them, with what cannot be taken as written logged.
#include <cstdint>
#include <string>

#include "output/output_settings.h"

class IniSnapshot;

struct HostPaths;

// Slot n's settings, read afresh from the host's INI file. A relative file with no working folder goes
// beside the INI file; the host's own log is refused as a file; a size or count that is not a plain
// number is logged with what was taken instead.
OutputSettings ReadOutputSettings(const HostPaths& paths, const IniSnapshot& ini, std::int32_t n, const std::string& workingDir);
