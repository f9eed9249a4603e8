/*
 * Puts off loading the calendar module until store() is first reached, by a forwarded call or by
 * the one-shot timer the constructor starts. Whatever store() makes then stays in store_ for this
 * object's life: a failed load puts the headless store there, so loading is tried once. The change
 * handler may come before or after that, since changed_ keeps it for both cases.
 */
#include "Platform/Linux/LoadedCalendarStore.h"

#include <dlfcn.h>

#include <utility>

namespace talvor {

LoadedCalendarStore::LoadedCalendarStore(std::filesystem::path module, std::shared_ptr<const icu::TimeZone> zone,
                                         std::function<void(const std::string&)> log, std::function<bool()> preload)
    : module_(std::move(module)), zone_(std::move(zone)), log_(std::move(log)), preload_(std::move(preload)) {
    timer_ = GSourceHandle(g_timeout_add_seconds(
        kLoadSeconds,
        +[](gpointer self) -> gboolean {
            auto& me = *static_cast<LoadedCalendarStore*>(self);
            // Returning G_SOURCE_REMOVE ends this source, so the handle lets go of it before
            // store() gets to timer_.reset().
            me.timer_.release();
            if (me.preload_ && me.preload_()) (void)me.store();
            return G_SOURCE_REMOVE;
        },
        this));
}

LoadedCalendarStore::~LoadedCalendarStore() = default;

std::filesystem::path LoadedCalendarStore::moduleOf(const std::filesystem::path& executable) {
    // "/usr/bin/planner" gives "/usr/lib/talvor-planner/talvor-calendar.so".
    return executable.parent_path().parent_path() / "lib" / "talvor-planner" / "talvor-calendar.so";
}

void LoadedCalendarStore::setChangeHandler(std::function<void()> handler) {
    changed_ = std::move(handler);
    if (store_) store_->setChangeHandler(changed_);
}

CalendarStore& LoadedCalendarStore::store() const {
    if (store_) return *store_;
    timer_.reset();
    // Never unloaded: the store leaves work on the main loop (its registry's release) that runs
    // the module's code after the store is gone.
    void* library = dlopen(module_.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    const auto make = library ? reinterpret_cast<CalendarStoreFactory>(dlsym(library, kCalendarStoreFactory)) : nullptr;
    if (make) {
        store_.reset(make(&zone_));
    } else {
        const char* why = dlerror();
        if (log_)
            log_("the calendars are not reached: " + std::string(why ? why : "the calendar module makes no store"));
        store_ = std::make_unique<HeadlessCalendarStore>();
        unreachable_ = true;
    }
    // Hands on a handler that was set while there was no store yet.
    store_->setChangeHandler(changed_);
    return *store_;
}

}  // namespace talvor
