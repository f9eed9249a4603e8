#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <unicode/timezone.h>

#include "App/Services/MacSettings.h"
#include "App/Services/PlannerSnapshot.h"
#include "App/Services/SnapshotFacts.h"
#include "App/Web/Observed.h"
#include "App/Web/PageBridge.h"
#include "Morvane/Runtime/Task.h"
#include "Platform/CalendarStore.h"
#include "Platform/Defaults.h"

namespace talvor {

// Mirrors the planner's items into one chosen calendar ("calendarSync", "calendarId") and one
// reminders list ("remindersSync", "remindersListId"): new items are added, changed ones updated,
// those that leave the planner removed, and an item done in the planner has its reminder ticked
// off. The only way back is a reminder the user ticks off, which the page is told to complete.
// Each account keeps a links file from items to what was made for them. A pass runs 1.5 s after
// the last call of `syncSoon`. The store's calls may wait without holding the loop, so passes and
// the store's change handler take turns: one asked for while another runs follows it. A link
// whose item the store cannot read (as against one it says is gone) is kept for a later pass.
// A pass reads and writes in batches, and after a pass that left nothing to try again, one
// over the same targets while the store reports no change of its own looks only at the items
// that differ from what that pass mirrored. The store is started only when a mirror is on,
// links are left to clean up, or the settings page asks for its sources. Main loop only.
class AppleSync final : public SnapshotConsumer {
public:
    struct Source {
        std::string id, title;
        friend bool operator==(const Source&, const Source&) = default;
    };
    struct Links {
        std::map<std::string, std::string> events, reminders;  // item id to the store's id
        std::set<std::string> doneByPlanner;
        friend bool operator==(const Links&, const Links&) = default;

        // "apple-links-" + the account's letters, marks and digits + ".json": "ab-C_9" gives
        // "apple-links-abC9.json".
        [[nodiscard]] static std::filesystem::path url(const std::filesystem::path& support, std::string_view account);
        [[nodiscard]] static std::filesystem::path legacyURL(const std::filesystem::path& support);
        // The account's links; the single-account file of old becomes the account's when it has
        // none. A missing or damaged file gives no links.
        [[nodiscard]] static Links load(const std::filesystem::path& support, std::string_view account);
        void save(const std::filesystem::path& support, std::string_view account) const;
    };
    struct Services {
        const Defaults& defaults;
        CalendarStore& store;
        std::filesystem::path support;
        std::shared_ptr<const icu::TimeZone> zone;
        // A plain page call, evaluated only while the page is ready.
        std::function<void(const std::string& script)> evaluate;
    };

    explicit AppleSync(Services services);

    // The fan-out's slot: keeps the facts, which hold the snapshot, then `syncSoon`.
    void update(const SnapshotFacts& facts) override;
    morvane::Task<void> requestAccess(bool calendar);
    void reloadSources();
    // `reloadSources` once the store can answer, which this starts.
    morvane::Task<void> loadSources();
    void syncSoon();

    Observed<std::vector<Source>> calendars, reminderLists;
    Observed<std::optional<std::string>> lastError;
    // The last telling's, with its snapshot.
    std::optional<SnapshotFacts> facts;
    [[nodiscard]] const std::optional<PlannerSnapshot>& snapshot() const;

    [[nodiscard]] const Links& links() const { return links_; }

private:
    // The mirror's benchmark runs passes without the delay.
    friend class MirrorBench;

    static morvane::Task<void> delayedPass(AppleSync& sync);
    // Runs the passes and change checks asked for, one after the other, until none is left.
    static morvane::Task<void> work(AppleSync& sync);
    void want(bool& flag);
    morvane::Task<void> remindersChanged();
    void useLinks(const std::string& account);
    [[nodiscard]] std::optional<std::string> target(const MacSettings::BoolKey& enabled, const MacSettings::TextKey& id,
                                                    CalendarStore::Entity entity) const;

    // What an item's mirror is made from.
    struct Input {
        std::string title, dueDate, notes;
        friend bool operator==(const Input&, const Input&) = default;
    };
    // What a pass that left nothing to try again mirrored, and the store's revision at its start.
    struct Settled {
        std::string account;
        std::optional<std::string> calendar, list;
        std::uint64_t revision = 0;
        std::map<std::string, Input> inputs;
        std::set<std::string> doneIds;
        // The telling it came from: a snapshot with the same items, classes and done ids needs no pass.
        SnapshotFacts from;
    };
    // What one pass works from and what it has found so far (AppleSync.cpp).
    struct Pass;

    // The guard, the settled fast path, then the phases in order, each over the one `Pass`.
    morvane::Task<void> sync();
    [[nodiscard]] const Settled* settledFor(const std::optional<std::string>& calendar,
                                            const std::optional<std::string>& list,
                                            std::optional<std::uint64_t> revision) const;
    morvane::Task<void> removeGoneEvents(Pass& pass);
    morvane::Task<void> saveEvents(Pass& pass);
    morvane::Task<void> settleLeftReminders(Pass& pass);
    morvane::Task<void> saveReminders(Pass& pass);
    // What differs between the two save phases but how an item is made.
    struct SaveKind {
        std::map<std::string, std::string>& links;
        const char* silence;   // the error of an answer the store left out
        bool namelessUnlinks;  // a save that names no item ends its link
    };
    // Both save phases: the linked ones of `visits` read in one call, `make` saying from each
    // answer what to save (none: nothing), those saved in one call and linked.
    template <class Item, class Visit, class Make>
    morvane::Task<void> saveVisits(Pass& pass, std::vector<Visit> visits, SaveKind kind, Make make);
    void commit(Pass& pass);

    Services services_;
    Links links_;
    std::optional<Settled> settled_;
    std::optional<std::string> linksAccount_;
    std::optional<morvane::TaskHandle<void>> pending_;
    bool working_ = false, passWanted_ = false, changeWanted_ = false;
};

}  // namespace talvor
