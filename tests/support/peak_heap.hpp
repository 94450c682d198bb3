#pragma once
// Counts the heap a program holds, to show what a conversion costs in
// memory. Linking peak_heap.cpp replaces malloc and its family in the whole
// program (so it cannot be linked into a sanitizer build, whose runtime
// owns malloc): every block is counted at its usable size from allocation
// to release. Blocks the program has reserved but not yet touched count
// in full, so this is a ceiling of what the program makes resident.
#include <cstddef>

namespace zarv::test {

// Bytes in live blocks now.
std::size_t heap_in_use();
// The most bytes in live blocks since the last reset_heap_peak().
std::size_t heap_peak();
// Starts a new measurement: the peak becomes what is in use now.
void reset_heap_peak();

}  // namespace zarv::test
