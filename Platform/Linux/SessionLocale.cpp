/*
 * Takes the environment's locale or, failing that, exports LC_ALL, which outranks LANG.
 */
#include "Platform/Linux/SessionLocale.h"

#include <clocale>
#include <cstdlib>

namespace talvor::sessionLocale {

void take() {
    if (!std::setlocale(LC_ALL, "")) ::setenv("LC_ALL", "C", 1);
}

}  // namespace talvor::sessionLocale
