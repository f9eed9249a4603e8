#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <gio/gio.h>

#include "Platform/BrowserExtensions.h"
#include "Platform/Linux/GObjectHandle.h"

namespace talvor {

// The browsers' extension reaches the program over the session bus: its host program calls the
// interface kInterface at kObjectPath on the program's own bus name.
namespace BrowserBus {

inline constexpr const char* kObjectPath = "/com/talvorplanner/TalvorPlanner/Browser";
inline constexpr const char* kInterface = "com.talvorplanner.TalvorPlanner.Browser";
// A host waits this long for the program's answer.
inline constexpr int kCallTimeoutMs = 2000;

}  // namespace BrowserBus

// Whether process `process` runs the program at `hostProgram` (an absolute path) and is a child
// of `browserProcess`, as a host the browser started is. From /proc; false for a process gone.
[[nodiscard]] bool isBrowserHost(std::int64_t process, std::int64_t browserProcess,
                                 const std::filesystem::path& hostProgram);

// The program's side, on the program's connection: answered by the extensions it is told to
// `serve` (none: not focusing, no page). Only a caller of this user is answered; each caller is
// told `gone` once it leaves the bus. A front tab is heard only from `hostProgram` run by the
// browser it names (`isBrowserHost`): any other process of the user could name a browser too.
// Registered before the program owns its bus name; unregisters on destruction. Main loop only.
class DBusBrowserService {
public:
    DBusBrowserService(GDBusConnection* connection, std::filesystem::path hostProgram);
    ~DBusBrowserService();
    DBusBrowserService(const DBusBrowserService&) = delete;
    DBusBrowserService& operator=(const DBusBrowserService&) = delete;

    void serve(BrowserExtensions* extensions) { extensions_ = extensions; }

private:
    struct Call;
    static void methodCall(GDBusConnection*, const gchar* sender, const gchar*, const gchar*, const gchar* method,
                           GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self);
    static void credentialsRead(GObject* bus, GAsyncResult* result, gpointer call);
    void answer(const Call& call);
    void watch(const std::string& sender);

    GObjectHandle<GDBusConnection> connection_;
    std::filesystem::path hostProgram_;
    BrowserExtensions* extensions_ = nullptr;
    guint registration_ = 0;
    // The callers seen, each with the watch that tells when it leaves.
    std::map<std::string, guint> watches_;
    // Answers to the bus's questions about a caller come after this service may be gone.
    std::shared_ptr<DBusBrowserService*> self_;
};

// A host's side: asks the program over `connection` and never starts it. With no program on
// the bus, or one that does not answer in time, the shield is not focusing and no page shows.
// The caller's connection is the bus's own name for this one. Blocks for each answer.
class BusBrowserExtensions final : public BrowserExtensions {
public:
    BusBrowserExtensions(GDBusConnection* connection, std::string busName);

    [[nodiscard]] Shield shield(const Caller& caller) override;
    [[nodiscard]] std::optional<Page> page(const Caller& caller, const std::string& address) override;
    void tabShown(const Caller& caller, const std::string& address, const std::string& title) override;
    void gone(const std::string&) override {}

private:
    // The reply, or none when no program answered.
    [[nodiscard]] GVariant* call(const char* method, GVariant* parameters, const GVariantType* reply);

    GObjectHandle<GDBusConnection> connection_;
    std::string busName_;
};

}  // namespace talvor
