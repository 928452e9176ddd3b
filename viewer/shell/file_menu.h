#pragma once
// The File menu of both windows, as one table: the original items first and in their order ("Save Log to
// file as...", then what came later), "Quit" last. Each window builds its menu from it and hands a chosen
// item to ViewerCore::OnMenuCommand.
#include <cstddef>

struct MenuItem {
    int id;                 // 0: a separator
    const char* text;
    const char* statusTip;  // what the item does, in a few words
    bool checkable;
};

const MenuItem* FileMenuItems(std::size_t& count);
