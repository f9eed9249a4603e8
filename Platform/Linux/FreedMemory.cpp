#include "Platform/Linux/FreedMemory.h"

#include <glib.h>
#include <malloc.h>

namespace talvor::freedMemory {

void returnWhenIdle() {
    // Low priority: what the launch's last steps started has its turns first.
    g_idle_add_full(
        G_PRIORITY_LOW,
        [](gpointer) -> gboolean {
            malloc_trim(0);
            return G_SOURCE_REMOVE;
        },
        nullptr, nullptr);
}

}  // namespace talvor::freedMemory
