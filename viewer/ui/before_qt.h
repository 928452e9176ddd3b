#pragma once
// What the viewer decides from its command line before Qt starts, which needs a display: --help,
// --version and arguments it cannot take are answered without one.
#include <string>
#include <vector>

// The words without the options Qt takes itself ("-platform offscreen", "-style X", "-reverse", ...).
std::vector<std::string> WithoutQtOptions(const std::vector<std::string>& words);

// Whether Qt can be given a display: a platform named (QT_QPA_PLATFORM or -platform) or a display
// server's variable set.
bool DisplayNamed(const std::vector<std::string>& words);
