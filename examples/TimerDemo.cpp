#include "examples/TimerDemo.h"

#include <unicode/timezone.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "Morvane/JSON/JS.h"
#include "Morvane/Logic/PlannerLogic.h"
#include "Morvane/Logic/Timer/StudyTimer/HostTimers.h"
#include "Morvane/Logic/Timer/StudyTimer/StudyTimer.h"
#include "Morvane/Logic/Timer/TimerSounds/TimerSounds.h"
#include "Morvane/Runtime/MainLoop.h"

using namespace morvane;

namespace demo {
namespace {

// A study-timer host of the demo: the document in memory, storage in a map, timers on a
// virtual-clock main loop that starts at the real time, toasts printed.
class DemoTimerHost : public StudyTimerHost {
public:
    DemoTimerHost(PlannerData data, const icu::TimeZone& zone, MainLoop& loop, double start)
        : document_(std::move(data)),
          loop_(loop),
          timers_(loop),
          context_{JSDate(zone), [this, start] { return start + double(loop_.now().count()); },
                   [this] { return "demo" + std::to_string(++ids_); }} {}

    PlannerData data() const override { return document_; }
    void mutate(const std::function<void(PlannerData&)>& change) override { change(document_); }
    const PlannerContext& context() const override { return context_; }
    std::optional<std::string> userId() const override { return user; }
    bool sharingBlocked() const override { return false; }
    std::optional<std::string> storageGet(std::string_view key) override {
        const auto found = storage_.find(std::string(key));
        return found == storage_.end() ? std::nullopt : std::optional(found->second);
    }
    void storageSet(std::string_view key, std::string_view value) override { storage_[std::string(key)] = value; }
    TimerHandle setTimeout(Action action, double delay) override {
        return timers_.setTimeout(std::move(action), delay);
    }
    TimerHandle setInterval(Action action, double period) override {
        return timers_.setInterval(std::move(action), period);
    }
    void clearTimer(std::optional<TimerHandle> handle) override { timers_.clearTimer(handle); }
    void runLater(Action action) override { timers_.runLater(std::move(action)); }
    // A fixed walk through [0, 1), so the demo prints the same identifiers on every run.
    double random() override { return std::fmod(++draws_ * 0.6180339887498949, 1.0); }
    bool showsPushHint() const override { return false; }
    void openTimerDialog() override {}
    void closeTimerDialog() override {}
    void toast(std::string_view message, std::string_view kind) override {
        std::cout << "  toast (" << kind << "): " << message << "\n";
    }
    void toastAction(std::string_view message, std::string_view label, Action) override {
        std::cout << "  toast: " << message << " [" << label << "]\n";
    }
    void writeCloudFields(FieldWrites, std::function<void(bool)>) override {}
    void perform(const StudyTimerEffect& effect) override {
        if (const auto* end = std::get_if<StudyTimerEffects::NotifyEnd>(&effect)) {
            std::cout << "  notification: " << end->title << " - " << end->body << "\n";
        }
    }
    const PlannerData& document() const { return document_; }
    PlannerData& document() { return document_; }
    std::optional<std::string> user;
    // Starts the random walk elsewhere, so that two devices make different identifiers.
    void skipRandom(int draws) { draws_ += draws; }
    std::string stored(const std::string& key) const { return storage_.count(key) ? storage_.at(key) : ""; }

private:
    PlannerData document_;
    MainLoop& loop_;
    HostTimers timers_;
    int ids_ = 0;
    int draws_ = 0;
    PlannerContext context_;
    std::map<std::string, std::string> storage_;
};

}  // namespace

// A 25-minute Biology run on the study timer, on a virtual clock: the pill at the start,
// halfway and at the end, what the student is told, today's focus minutes and the saved state.
void runStudyTimer(const PlannerData& data, const icu::TimeZone& zone, double now) {
    MainLoop loop(MainLoop::Clock::virtualTime);
    DemoTimerHost host(data, zone, loop, now);
    StudyTimer timer(host);
    timer.restore();
    const std::vector<PlannerClass> classes = data.classes();
    const auto biology =
        std::find_if(classes.begin(), classes.end(), [](const PlannerClass& c) { return c.name() == "Biology"; });
    timer.pickClass(biology != classes.end() ? biology->id() : "");
    timer.toggle();
    timer.closeModalButton();
    const auto pill = [&](const char* when) {
        std::cout << "  " << when << ": pill " << (timer.pill() ? timer.pill()->icon : "(none)") << " "
                  << StudyTimer::fmt(timer.secs()) << "\n";
    };
    std::cout << "\nA 25-minute Biology run on the study timer:\n";
    pill("start");
    loop.advance(std::chrono::minutes(12) + std::chrono::seconds(30));
    pill("halfway");
    loop.advance(std::chrono::minutes(12) + std::chrono::seconds(31));
    pill("end");
    const PlannerContext& context = host.context();
    const std::string tomorrow = context.dates.dayKey(context.dates.addDays(context.now(), 1));
    std::cout << "  focus today: " << PlannerLogic::focusMinutes(host.document(), context.todayKey(), tomorrow)
              << " min\n  saved state: " << host.stored(std::string(StudyTimer::stateKey)) << "\n";
}

// Two devices of one student on one loop: A starts a run, B takes it over and pauses it, A
// takes the pause over. The document travels between them as a sync would carry it.
void runSharedTimer(const PlannerData& data, const icu::TimeZone& zone, double now) {
    MainLoop loop(MainLoop::Clock::virtualTime);
    DemoTimerHost hostA(data, zone, loop, now), hostB(data, zone, loop, now);
    hostA.user = hostB.user = "student";
    hostB.skipRandom(100);
    StudyTimer a(hostA), b(hostB);
    a.restore();
    b.restore();
    const auto carry = [](DemoTimerHost& from, DemoTimerHost& to, StudyTimer& receiver) {
        to.document().set("settings", from.document().settings());
        return receiver.adoptShared(false);
    };
    const auto show = [&](const char* step) {
        const auto pill = [](const StudyTimer& t) {
            std::string text = t.pill() ? t.pill()->icon : "no pill";
            text += " " + StudyTimer::fmt(t.secs());
            text += " (" + t.uiState() + ")";
            return text;
        };
        const JSONValue settings = hostA.document().settings();
        const auto live = (*settings.objectValue())["liveTimer"];
        std::cout << "  " << step << "\n    A: " << pill(a) << "\n    B: " << pill(b)
                  << "\n    liveTimer: " << (live ? JS::toString(live) : "(none)") << "\n";
    };
    std::cout << "\nOne run on two devices:\n";
    a.toggle();
    a.showPill();
    show("A starts");
    loop.advance(std::chrono::minutes(5));
    carry(hostA, hostB, b);
    show("B takes the run over");
    b.toggle();
    carry(hostB, hostA, a);
    show("B pauses; A takes the pause over");
}

// The study timer's sounds at 48 kHz: length, RMS and peak of each focus loop and of the
// settled alarm cycle.
void printTimerSounds() {
    const auto describe = [](const std::string& name, const std::vector<float>& samples) {
        double squares = 0, peak = 0;
        for (const float s : samples) {
            squares += double(s) * s;
            peak = std::max(peak, double(std::fabs(s)));
        }
        std::printf("  %-6s %7zu samples  RMS %.4f  peak %.4f\n", name.c_str(), samples.size(),
                    std::sqrt(squares / double(samples.size())), peak);
    };
    std::mt19937_64 engine(2026);
    const auto random = [&] { return double(engine() >> 11) * 0x1.0p-53; };
    std::printf("\nTimer sounds at 48 kHz:\n");
    for (const char* sound : {"rain", "waves", "brown"}) describe(sound, TimerSounds::focusLoop(sound, 48000, random));
    describe("alarm", TimerSounds::alarmCycles(48000).loop);
}

}  // namespace demo
