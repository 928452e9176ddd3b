#pragma once
// Where the pane and "Clear" go when the window's client area changes size, in both windows: they keep
// their distances to the right and bottom edges, everything else stays where the template put it.
struct LayoutRect {
    int x, y, width, height;
};

struct ResizedLayout {
    LayoutRect pane;
    int clearX, clearY;  // Clear keeps its size
};

// All in client pixels: the pane and Clear as laid out at the template's client size, and the size now.
ResizedLayout LayoutForClient(LayoutRect pane, LayoutRect clear, int templateWidth, int templateHeight, int width,
                              int height);
