#pragma once
// What a service manager handle is, for the files of the layer that implement its calls.
#include <string>

#include "winapi/services/service_manager.h"

struct ServiceHandle {
    bool isManager;
    std::string name;
    std::string folder;
};

inline bool IsServiceHandle(SC_HANDLE h) { return h != nullptr && !h->isManager; }

// Whether the caller may change the database (root, or whoever may write its folder): 0 or 5.
DWORD CheckChangeRights();
