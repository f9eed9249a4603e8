#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Morvane/JSON/JSONObject.h"
#include "Morvane/JSON/JSONValue.h"
#include "Morvane/Logic/Timer/StudyTimer/StudyTimerEffect.h"
#include "Morvane/Logic/Timer/StudyTimer/StudyTimerHost.h"
#include "Morvane/Logic/Timer/StudyTimer/TimerHandle.h"

namespace morvane {

// The study timer: one run at a time (a focus run or a break) with its countdown, alarm,
// logging, focus sound, the view models of its dialog, pill, banner and pop-out, a copy in
// local storage that survives restarts and a copy in the document that other devices follow.
// It does no input or output of its own: everything goes through the host.
//
// Main loop only. Create it, call `restore()` once, then drive it with the public operations;
// views read the observed fields and learn of changes through the observer, which is told
// the name of each field that changed (a NaN assigned always counts as a change).
//
// Destroying the timer clears none of the host timers it started; their actions, like every
// action and completion it hands the host, find it gone and do nothing.
class StudyTimer {
public:
    using Effect = StudyTimerEffect;

    struct Chip {
        std::string text;
        std::string title;
        bool on = false;
        std::optional<double> mins;  // none on the custom chip
        friend bool operator==(const Chip&, const Chip&) = default;
    };
    struct SaveRow {
        double mins = 0;
        std::string name;
        std::int64_t serial = 0;
        friend bool operator==(const SaveRow&, const SaveRow&) = default;
    };
    struct ClassOption {
        std::string id;
        std::string name;
        friend bool operator==(const ClassOption&, const ClassOption&) = default;
    };
    // The dialog's model, present while the dialog is open.
    struct Modal {
        std::string state;
        std::string playLabel;
        std::string playIcon;
        bool customHidden = true;
        std::string customValue;
        std::int64_t customFocus = 0;
        std::optional<SaveRow> saveRow;
        std::optional<std::string> linkedTitle;
        std::vector<Chip> chips;
        std::vector<ClassOption> classOptions;
        std::string soundValue;
        bool pushHint = false;
        std::int64_t serial = 0;
        friend bool operator==(const Modal&, const Modal&) = default;
    };
    struct Pill {
        bool displayed = true;
        std::string icon;
        friend bool operator==(const Pill&, const Pill&) = default;
    };
    struct Banner {
        std::int64_t id = 0;
        bool withStop = false;
        bool leaving = false;
        friend bool operator==(const Banner&, const Banner&) = default;
    };
    struct PopOut {
        std::string label;
        bool automatic = false;
        friend bool operator==(const PopOut&, const PopOut&) = default;
    };
    struct FocusSound {
        std::string_view id;
        std::string_view label;
    };

    static constexpr std::string_view stateKey = "pln_timer_state";
    static constexpr std::string_view loggedKey = "pln_timer_logged_run";
    static constexpr std::string_view deviceKey = "pln_device_id";
    static constexpr double maxSecs = 10800;
    static constexpr std::array<FocusSound, 4> focusSounds = {
        FocusSound{"off", "No sound"}, FocusSound{"rain", "Rain"}, FocusSound{"waves", "Waves"},
        FocusSound{"brown", "Brown noise"}};

    explicit StudyTimer(StudyTimerHost& host);
    ~StudyTimer();
    StudyTimer(const StudyTimer&) = delete;
    StudyTimer& operator=(const StudyTimer&) = delete;

    // Told the name of each observed field that changed ("secs", "modal", …).
    void setObserver(std::function<void(std::string_view field)> observer) { observer_ = std::move(observer); }

    [[nodiscard]] StudyTimerHost& host() const { return host_; }
    [[nodiscard]] const std::string& device() const { return device_; }

    // Observed fields.
    [[nodiscard]] double secs() const { return secs_; }
    [[nodiscard]] double total() const { return total_; }
    [[nodiscard]] const std::optional<std::string>& classId() const { return classId_; }
    [[nodiscard]] const std::optional<std::string>& sessionId() const { return sessionId_; }
    [[nodiscard]] bool running() const { return running_; }
    [[nodiscard]] double endAt() const { return endAt_; }
    [[nodiscard]] bool pushSet() const { return pushSet_; }
    [[nodiscard]] const JSONValue& by() const { return by_; }
    [[nodiscard]] bool linked() const { return linked_; }
    [[nodiscard]] const JSONValue& sharedId() const { return sharedId_; }
    [[nodiscard]] bool adopting() const { return adopting_; }
    [[nodiscard]] bool quietIdle() const { return quietIdle_; }
    [[nodiscard]] const JSONValue& run() const { return run_; }
    [[nodiscard]] bool restored() const { return restored_; }
    [[nodiscard]] bool alarmRinging() const { return alarmRinging_; }
    [[nodiscard]] bool alarmSounding() const { return alarmSounding_; }
    [[nodiscard]] bool wakeWanted() const { return wakeWanted_; }
    [[nodiscard]] const std::optional<std::string>& focusCurrent() const { return focusCurrent_; }
    [[nodiscard]] std::optional<double> volumeDraft() const { return volumeDraft_; }
    [[nodiscard]] const std::optional<Modal>& modal() const { return modal_; }
    [[nodiscard]] const std::optional<Pill>& pill() const { return pill_; }
    [[nodiscard]] const std::optional<Banner>& banner() const { return banner_; }
    [[nodiscard]] const std::optional<PopOut>& popOut() const { return popOut_; }

    // "running", "paused" (0 < secs < total) or "ready".
    [[nodiscard]] std::string uiState() const;
    [[nodiscard]] double liveSecs() const { return secs_; }
    // Seconds studied in the current run; NaN in gives NaN out.
    [[nodiscard]] double studiedSecs() const;
    // "break" when the length rounds to the settings' "timerBreak" minutes (5 when unset),
    // compared strictly: a stored "5" never matches.
    [[nodiscard]] std::string kindOf(double secs) const;
    // Minutes and seconds, each at least two digits: 1500 -> "25:00", 7200 -> "120:00",
    // 5.5 -> "00:5.5".
    [[nodiscard]] static std::string fmt(double seconds);

    // Local state (restarts).
    void restore();

    // Run control and alarm.
    void toggle();
    void end();
    void tickNow() { tick(); }
    void stopAlarm(bool keepAwake);

    // Length changes and session starts.
    void set(double minutes);
    void reset();
    void startSession(std::string_view id);
    void applyStartupLength();

    // Shared run. The record other devices wrote, when there is a valid one; taking it over
    // (the host calls this with false whenever a changed document arrives).
    [[nodiscard]] std::optional<JSONObject> sharedRead() const;
    bool adoptShared(bool force);
    static constexpr std::array<std::string_view, 8> sharedFields = {"state", "total", "classId", "sessionId",
                                                                      "endAt", "secs",  "by",      "run"};

    // Pill, banner, pop-out.
    void pillPause() { toggle(); }
    void pillEnd() { end(); }
    void openPopOut(bool automatic);
    void popOutClosed();

    // Dialog.
    void openToolsModal();
    void closeModalButton();
    void modalRemoved();
    // Sets the class the run counts for; an empty id clears it.
    void pickClass(std::string_view id);
    void pillOpen() { openToolsModal(); }
    void renderUI();
    void refreshChips();
    // The plan session the timer is linked to, when it still exists.
    [[nodiscard]] std::optional<JSONValue> linkedSession() const;

    // Focus sounds and keep-awake.
    [[nodiscard]] std::string focusChoice() const;
    [[nodiscard]] double focusVolume() const;
    [[nodiscard]] double focusGain() const;
    [[nodiscard]] bool focusWanted() const;
    [[nodiscard]] bool focusPreviewing() const { return focusPreviewTimer_.has_value(); }
    void focusSoundPick(std::string_view id);
    void focusSoundSetVolume(double volume, bool save);
    void wakeLockSettingChanged(bool on);

    // Used inside the timer and by tests of its parts.
    [[nodiscard]] std::optional<JSONValue> planSession(const std::optional<JSONValue>& id) const;
    [[nodiscard]] JSONValue newRun();
    void saveState();
    [[nodiscard]] bool runLogged(const std::optional<JSONValue>& run);
    void markLogged(const std::optional<JSONValue>& run);
    void logFinished(double minutes);
    void unlinkSession();
    void notifyEnd(double minutes, std::string_view kind);
    void schedulePush(double at, double minutes, std::string_view kind);
    void cancelPush();
    [[nodiscard]] JSONObject describe() const;
    void publish();
    void syncControls();
    void showPill();
    void hidePill();
    void pipSetLabel(std::string_view label);
    void focusSync();
    void focusPreview();
    void keepAwake(bool on);
    [[nodiscard]] std::optional<std::string> sessionClassNow() const;
    void playAlarm();
    void alarmBanner(bool withStop);

private:
    // Shared by every action handed to the host: reset when the timer goes, so that an
    // action that runs later finds no timer.
    struct Liveness {
        StudyTimer* timer;
    };

    // Twelve hours: a run that ended longer ago no longer counts.
    static constexpr double kLateLogLimit = 43200000;
    [[nodiscard]] static JSONValue textOrNull(const std::optional<std::string>& text);
    // A stored class id that names a class of the document, else none.
    [[nodiscard]] std::optional<std::string> knownClass(OptionalRef<const JSONValue> stored) const;
    // A stored session id whose plan session exists and is not done, as text; else none.
    [[nodiscard]] std::optional<std::string> openSession(OptionalRef<const JSONValue> stored) const;
    void toastFinishedWhileClosed(double minutes);

    void tick();
    void setPillIcon(std::string_view icon);
    void focusPlay(const std::string& id);
    void armEndTimeout(double delay);
    // Clears the one-second tick and the end timeout; the fields keep the stale handles.
    void stopTicking();
    // "timerFocus" minutes as seconds, or 1500.
    [[nodiscard]] double startupLength() const;
    void startAutoNext();
    void updateModal(const std::function<void(Modal&)>& change);
    [[nodiscard]] std::vector<Chip> chipList() const;
    // An action that runs `body` on this timer when it still exists.
    [[nodiscard]] StudyTimerHost::Action weakly(std::function<void(StudyTimer&)> body) const;
    [[nodiscard]] std::optional<JSONValue> setting(std::string_view name) const;
    void changeSettings(std::string_view key, JSONValue value);

    template <class T>
    void assign(T& field, T value, std::string_view name) {
        if (field == value) return;
        field = std::move(value);
        if (observer_) observer_(name);
    }
    void assign(double& field, double value, std::string_view name) {
        if (field == value) return;  // NaN never equals: always a change
        field = value;
        if (observer_) observer_(name);
    }

    StudyTimerHost& host_;
    std::shared_ptr<Liveness> liveness_;
    std::function<void(std::string_view)> observer_;

    double secs_ = 1500;
    double total_ = 1500;
    std::optional<std::string> classId_;
    std::optional<std::string> sessionId_;
    bool running_ = false;
    double endAt_ = 0;
    bool pushSet_ = false;
    std::string device_;
    JSONValue by_;
    bool linked_ = false;
    JSONValue sharedId_ = JSONValue("");
    bool adopting_ = false;
    bool quietIdle_ = false;
    JSONValue run_ = JSONValue("");
    bool restored_ = false;
    std::string stateSig_;
    bool alarmRinging_ = false;
    bool alarmSounding_ = false;
    bool wakeWanted_ = false;
    std::optional<std::string> focusCurrent_;
    std::optional<double> volumeDraft_;
    std::optional<Modal> modal_;
    std::optional<Pill> pill_;
    std::optional<Banner> banner_;
    std::optional<PopOut> popOut_;
    std::optional<TimerHandle> interval_;
    bool intervalLive_ = false;  // checked in debug builds: a start never leaves one behind
    std::optional<TimerHandle> endTimeout_;
    bool hasTick_ = false;
    std::optional<TimerHandle> wakeReleaseTimeout_;
    std::optional<TimerHandle> focusPreviewTimer_;
    std::int64_t serials_ = 0;
};

}  // namespace morvane
