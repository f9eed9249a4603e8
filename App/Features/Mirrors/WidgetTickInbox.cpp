/*
 * Carries ticks from the widgets' folder to the page and records the outcome in the same folder.
 * One call looks for work and starts a coroutine; that run waits for the page, handles undos
 * before new ticks, then polls the page's snapshots before it writes done notes. Two flags keep
 * runs apart, and the time of each marking is kept so that a later run can judge an undo. A
 * started run holds a reference to the inbox, which must outlive it.
 */
#include "App/Features/Mirrors/WidgetTickInbox.h"

#include <algorithm>
#include <chrono>
#include <vector>

#include "App/Services/ShellDefaults.h"
#include "App/Web/JSString.h"
#include "Morvane/JSON/Text.h"
#include "Morvane/Runtime/Sleep.h"
#include "Platform/Clock.h"
#include "Widget/PlannerWidgets.h"

namespace talvor {

namespace {

bool lists(const std::vector<PlannerSnapshot::Item>& items, std::string_view id) {
    return std::any_of(items.begin(), items.end(), [&](const auto& item) { return morvane::text::equal(item.id, id); });
}

bool contains(const std::vector<decoding::Text>& ids, std::string_view id) {
    return std::any_of(ids.begin(), ids.end(), [&](const auto& done) { return morvane::text::equal(done, id); });
}

}  // namespace

std::string WidgetTickInbox::completionScript(const std::string& id, bool done) {
    return "setCompleted(" + jsString(id) + (done ? ", true)" : ", false)");
}

double WidgetTickInbox::now() const {
    return since1970::seconds(services_.clock.now());
}

bool WidgetTickInbox::folderIsLink() {
    // Once the link has been reported an empty Log is passed, so later calls still test the folder
    // but stay silent.
    if (!leftAloneAsLink(files_, ticks_.folder(), "the widget tick folder", saidLink_ ? Log() : services_.log))
        return false;
    saidLink_ = true;
    return true;
}

void WidgetTickInbox::process() {
    if (ShellDefaults::siteOverridden(services_.defaults) || folderIsLink()) return;
    if (busy_) {
        again_ = true;
        return;
    }
    ticks_.sweep(now());
    if (ticks_.pending().empty() && undos.empty()) return;
    busy_ = true;
    morvane::spawn(runThenFollowUp(*this));
}

morvane::Task<void> WidgetTickInbox::runThenFollowUp(WidgetTickInbox& inbox) {
    co_await inbox.run();
    // Cleared before the follow-up, since process would otherwise just set again_ and start
    // nothing.
    inbox.busy_ = false;
    if (inbox.again_) {
        inbox.again_ = false;
        inbox.process();
    }
}

morvane::Task<void> WidgetTickInbox::run() {
    const bool ready = co_await services_.page.waitUntilReady(30);
    // No undo or tick file has been touched yet, so a page that does not get ready leaves them for
    // a later run.
    if (!ready) co_return;
    const auto snapshot = services_.page.snapshot();
    // The folder may have become a link while the page was awaited.
    if (!snapshot || folderIsLink()) co_return;

    std::vector<std::string> undone;
    // The set is emptied before the work, so an undo that arrives during the polling below stays
    // in it for a later run.
    for (const std::string& id : std::exchange(undos, {})) {
        ticks_.remove(id);
        const auto marked = markedAt_.find(id);
        // A marking 59 s old can still be undone, one of 60 s cannot. The page must also show the
        // item as done or no longer list it.
        if (marked != markedAt_.end() && now() - marked->second < 60 &&
            (contains(snapshot->doneIds, id) || !lists(snapshot->items, id))) {
            services_.page.evaluate(completionScript(id, false));
            undone.push_back(id);
        }
        if (marked != markedAt_.end()) markedAt_.erase(marked);
    }

    std::vector<std::string> sent;
    for (const std::string& id : ticks_.pending()) {
        if (lists(snapshot->items, id)) {
            services_.page.evaluate(completionScript(id, true));
            sent.push_back(id);
        } else {
            ticks_.remove(id);
        }
    }

    // 25 polls of 200 ms make up the 5 s. A missing snapshot proves nothing, so the loop polls on.
    for (int poll = 0; poll < 25 && !sent.empty(); ++poll) {
        const auto current = services_.page.snapshot();
        if (current &&
            std::none_of(sent.begin(), sent.end(), [&](const std::string& id) { return lists(current->items, id); }))
            break;
        co_await morvane::sleep(morvane::MainLoop::Duration(200));
    }

    for (const std::string& id : sent) {
        // The widget's undo may have taken the tick file meanwhile.
        std::error_code ignored;
        if (std::filesystem::exists(std::filesystem::symlink_status(ticks_.file(id), ignored))) ticks_.markDone(id);
        markedAt_[id] = now();
    }
    const double at = now();
    std::erase_if(markedAt_, [&](const auto& entry) { return at - entry.second >= 60; });
    if (!sent.empty() || !undone.empty()) services_.widgets.reloadTimelines({PlannerWidgets::kDueToday});
}

}  // namespace talvor
