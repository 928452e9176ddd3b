#include "ui/before_qt.h"

#include <cstdlib>
#include <cstring>

namespace {
// Qt's own options, with one dash or two; those that take a value take the next word.
constexpr const char* kWithValue[] = {"platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry",
                                      "qwindowicon", "qwindowtitle", "session", "style", "stylesheet", "display",
                                      "geometry", "title", "name", "qmljsdebugger"};
constexpr const char* kAlone[] = {"reverse", "widgetcount", "nograb", "dograb", "sync", "testability"};

// The option's name without its dashes, or empty when word is no single- or double-dash word.
std::string OptionName(const std::string& word)
{
    if (word.size() < 2 || word[0] != '-')
        return "";
    const std::string name = word.substr(word[1] == '-' ? 2 : 1);
    return name.substr(0, name.find('='));
}

bool In(const std::string& name, const char* const* list, std::size_t size)
{
    for (std::size_t i = 0; i < size; ++i)
        if (name == list[i])
            return true;
    return false;
}
}  // namespace

std::vector<std::string> WithoutQtOptions(const std::vector<std::string>& words)
{
    std::vector<std::string> kept;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string name = OptionName(words[i]);
        if (In(name, kWithValue, std::size(kWithValue))) {
            if (words[i].find('=') == std::string::npos)
                ++i;  // its value
            continue;
        }
        if (In(name, kAlone, std::size(kAlone)))
            continue;
        kept.push_back(words[i]);
    }
    return kept;
}

bool DisplayNamed(const std::vector<std::string>& words)
{
    const auto set = [](const char* variable) {
        const char* value = std::getenv(variable);
        return value != nullptr && *value != '\0';
    };
    if (set("QT_QPA_PLATFORM") || set("DISPLAY") || set("WAYLAND_DISPLAY"))
        return true;
    for (const std::string& word : words)
        if (OptionName(word) == "platform")
            return true;
    return false;
}
