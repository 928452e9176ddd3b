#include "shell/window_placement.h"

PlacementOffset PlacementFor(std::uint32_t previousCount)
{
    switch (previousCount % 3) {
    case 0:
        return {-238, 0};
    case 1:
        return {238, 204};
    default:
        return {238, -204};
    }
}
