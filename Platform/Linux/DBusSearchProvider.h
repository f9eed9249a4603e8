#pragma once

#include <vector>

#include <gio/gio.h>

#include "Platform/Linux/GObjectHandle.h"
#include "Platform/SearchProvider.h"

namespace talvor {

// The desktop's search on the program's connection: the GNOME overview's search-provider
// interface at kGnomePath and KRunner's at kKRunnerPath, registered before the program owns its
// bus name (a search that starts the program finds them there) and answered by the provider it
// is told to `serve`; none finds nothing. GDBus refuses calls whose arguments have other types.
// Unregisters on destruction. Main loop only.
class DBusSearchProvider {
public:
    static constexpr const char* kGnomePath = "/com/talvorplanner/TalvorPlanner/SearchProvider";
    static constexpr const char* kKRunnerPath = "/com/talvorplanner/TalvorPlanner/KRunner";

    explicit DBusSearchProvider(GDBusConnection* connection);
    ~DBusSearchProvider();
    DBusSearchProvider(const DBusSearchProvider&) = delete;
    DBusSearchProvider& operator=(const DBusSearchProvider&) = delete;

    void serve(SearchProvider* provider) { provider_ = provider; }

    // The words of a runner's query, split at white space.
    [[nodiscard]] static std::vector<std::string> terms(const std::string& query);

private:
    // The provider, or one that finds nothing.
    [[nodiscard]] SearchProvider& provider() const;
    // A method call of one interface, answered by `Answer` with the provider.
    using Answer = void (*)(SearchProvider&, const gchar* method, GVariant* parameters, GDBusMethodInvocation*);
    template <Answer answer>
    static void methodCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                           GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self) {
        answer(static_cast<DBusSearchProvider*>(self)->provider(), method, parameters, invocation);
    }

    GObjectHandle<GDBusConnection> connection_;
    SearchProvider* provider_ = nullptr;
    std::vector<guint> registrations_;
};

}  // namespace talvor
