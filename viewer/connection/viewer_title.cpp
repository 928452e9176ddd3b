#include "connection/viewer_title.h"

const char* const kViewerTitle = "Orvandis Pro Viewer 1.01  -= Corvalen Software =-";
