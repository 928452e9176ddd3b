#pragma once
// Where the pane and "Clear" go when the window's client area changes size, in both windows: they keep
// their distances to the right and bottom edges, everything else stays where the template put it.
#include "shell/resource.h"

struct LayoutRect {
    int x, y, width, height;
};

struct ResizedLayout {
    LayoutRect pane;
    int clearX, clearY;  // Clear keeps its size
    int belowDy;         // what lies below the pane (the filter) keeps its distance to the bottom edge
};

// The controls below the pane that move with the bottom edge (Clear aside, which also moves right).
inline constexpr int kBelowPaneControls[] = {IDC_FILTER_LABEL, IDC_FILTER_TEXT};

// All in client pixels: the pane and Clear as laid out at the template's client size, and the size now.
ResizedLayout LayoutForClient(LayoutRect pane, LayoutRect clear, int templateWidth, int templateHeight, int width,
                              int height);
