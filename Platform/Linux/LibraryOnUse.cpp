/*
 * Opens a shared library at run time and finds its functions by name, keeping the reason when
 * either fails.
 */
#include "Platform/Linux/LibraryOnUse.h"

#include <dlfcn.h>

namespace talvor {

void* FunctionBinder::find(const char* name) {
    void* function = dlsym(library_, name);
    // Later misses leave the first name in place.
    if (!function && missing_.empty()) missing_ = name;
    return function;
}

void* openOnUse(const char* library, std::string& why) {
    void* opened = dlopen(library, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!opened) {
        const char* error = dlerror();
        why = error ? error : std::string("cannot load ") + library;
    }
    return opened;
}

}  // namespace talvor
