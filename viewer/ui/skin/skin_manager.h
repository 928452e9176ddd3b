#pragma once
// The skinning kit's calls: a skin manager that loads a skin (a Qt style sheet) and its colour scheme
// (an INI file of colours), both found by bare file name beside the program or in the current folder.
class CXTPSkinManager {
public:
    // Applies the skin to the whole application; nonzero on success. A skin or scheme that cannot be
    // found or read changes nothing.
    int LoadSkin(const char* skinFile, const char* iniFile);
};

// The kit's one skin manager.
CXTPSkinManager* XTPSkinManager();

