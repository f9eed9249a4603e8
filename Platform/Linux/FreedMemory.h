#pragma once

namespace talvor::freedMemory {

// Hands back to the system, on the main loop's first idle turn at low priority, the heap pages
// glibc keeps after the launch freed them (the page's first replies, the features' first
// views: 1 to 2 MB), for a program that then mostly waits.
void returnWhenIdle();

}  // namespace talvor::freedMemory
