#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <utility>
#include <vector>

#include <unicode/timezone.h>

#include "Platform/Clock.h"

namespace talvor {

// What the host tells a provider: only whether it draws for the gallery.
struct WidgetContext {
    bool isPreview = false;
};

// When the host asks a provider for its next timeline.
struct ReloadPolicy {
    enum class Kind { atEnd, after, never };
    Kind kind = Kind::atEnd;
    double date = 0;  // for `after`: seconds since 1970
    [[nodiscard]] static ReloadPolicy after(double date) { return {Kind::after, date}; }
    [[nodiscard]] static ReloadPolicy never() { return {Kind::never, 0}; }
    friend bool operator==(const ReloadPolicy&, const ReloadPolicy&) = default;
};

template <class Entry>
struct Timeline {
    std::vector<Entry> entries;
    ReloadPolicy policy;
};

// What the providers read besides their context: the support folder holding the feed and the
// ticks, the wall clock, and the zone whose local days they count.
struct WidgetEnvironment {
    std::filesystem::path support;
    const Clock* clock = nullptr;
    std::shared_ptr<const icu::TimeZone> zone;

    // The system's zone as it is now.
    [[nodiscard]] static std::shared_ptr<const icu::TimeZone> currentZone() {
        return std::shared_ptr<const icu::TimeZone>(icu::TimeZone::createDefault());
    }
    // Seconds since 1970.
    [[nodiscard]] double now() const { return since1970::seconds(clock->now()); }
};

// What the widgets' providers share: the environment they read, and a placeholder that is the
// gallery's preview. Each `Provider` gives its own `snapshot` and `timeline`.
template <class Provider, class Entry>
class TimelineProvider {
public:
    explicit TimelineProvider(WidgetEnvironment environment) : environment_(std::move(environment)) {}

    [[nodiscard]] Entry placeholder(WidgetContext) const {
        return static_cast<const Provider&>(*this).snapshot(WidgetContext{.isPreview = true});
    }

protected:
    WidgetEnvironment environment_;
};

}  // namespace talvor
