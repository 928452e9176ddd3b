#pragma once
// The window's title, which the worker sets again when a connection or listening ends.
extern const char* const kViewerTitle;
