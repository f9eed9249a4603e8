#pragma once

// What the program's own D-Bus services share: an object registered on the connection, and the
// string arrays their answers carry.

#include <string>
#include <vector>

#include <gio/gio.h>

namespace talvor::dbusObject {

// Serves `interface` at `path` through `table`, each call handed `self`. A refusal is said on
// stderr, naming what is not served ("the desktop's search"), and gives 0.
guint registered(GDBusConnection* connection, const char* path, GDBusInterfaceInfo* interface,
                 const GDBusInterfaceVTable& table, gpointer self, const char* what);

// A floating "as" holding `texts` in order.
[[nodiscard]] GVariant* stringArray(const std::vector<std::string>& texts);

}  // namespace talvor::dbusObject
