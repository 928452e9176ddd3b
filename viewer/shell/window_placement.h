#pragma once
// Where a new viewer window goes: moved from the screen's centre by the viewers' start count, so that
// viewers started while others run open at different places.
#include <cstdint>

struct PlacementOffset {
    int dx, dy;  // screen pixels; right and down are positive
};

PlacementOffset PlacementFor(std::uint32_t previousCount);
