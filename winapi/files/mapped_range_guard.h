#pragma once
// Pages of mapped files that a bus error (the file cut shorter, or an I/O error under the mapping) must not
// end the program for: a fault in a guarded range replaces the range from the faulting page on with zero
// pages and the read goes on. A bus error anywhere else is handled as before the guard was set.
#include <cstddef>

// False when every slot is taken (the range is then not guarded).
bool GuardMappedRange(const void* begin, std::size_t size);
void UnguardMappedRange(const void* begin);
