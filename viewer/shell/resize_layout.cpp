#include "shell/resize_layout.h"

#include <algorithm>

ResizedLayout LayoutForClient(LayoutRect pane, LayoutRect clear, int templateWidth, int templateHeight, int width,
                              int height)
{
    const int dw = width - templateWidth;
    const int dh = height - templateHeight;
    return {{pane.x, pane.y, std::max(0, pane.width + dw), std::max(0, pane.height + dh)}, clear.x + dw, clear.y + dh, dh};
}
