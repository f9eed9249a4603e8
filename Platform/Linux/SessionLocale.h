#pragma once

namespace talvor::sessionLocale {

// Puts the process in the student's locale, as GTK does at its start, before GTK starts. A
// language the C library has no locale for (an unknown LANG) leaves the process, and every
// program it starts, as under "C", quietly: GTK would warn of it in each of them.
void take();

}  // namespace talvor::sessionLocale
