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
    static constexpr std::array<FocusSound, 4> focusSounds = {FocusSound{"off", "No sound"}, FocusSound{"rain", "Rain"},
                                                              FocusSound{"waves", "Waves"},
                                                              FocusSound{"brown", "Brown noise"}};

    explicit StudyTimer(StudyTimerHost& host);
    ~StudyTimer();
    StudyTimer(const StudyTimer&) = delete;
    StudyTimer& operator=(const StudyTimer&) = delete;

    // Told the name of each observed field that changed ("secs", "modal", …).
    void setObserver(std::function<void(std::string_view field)> observer) { observer_ = std::move(observer); }

    [[nodiscard]] StudyTimerHost& host() const { return host_; }
    [[nodiscard]] const std::string& device() const { return sharing_.device; }

    // Observed fields.
    [[nodiscard]] double secs() const { return run_.secs; }
    [[nodiscard]] double total() const { return run_.total; }
    [[nodiscard]] const std::optional<std::string>& classId() const { return run_.classId; }
    [[nodiscard]] const std::optional<std::string>& sessionId() const { return run_.sessionId; }
    [[nodiscard]] bool running() const { return run_.running; }
    [[nodiscard]] double endAt() const { return run_.endAt; }
    [[nodiscard]] bool pushSet() const { return run_.pushSet; }
    [[nodiscard]] const JSONValue& by() const { return sharing_.by; }
    [[nodiscard]] bool linked() const { return sharing_.linked; }
    [[nodiscard]] const JSONValue& sharedId() const { return sharing_.sharedId; }
    [[nodiscard]] bool adopting() const { return sharing_.adopting; }
    [[nodiscard]] bool quietIdle() const { return run_.quietIdle; }
    [[nodiscard]] const JSONValue& run() const { return run_.id; }
    [[nodiscard]] bool restored() const { return run_.restored; }
    [[nodiscard]] bool alarmRinging() const { return alarm_.ringing; }
    [[nodiscard]] bool alarmSounding() const { return alarm_.sounding; }
    [[nodiscard]] bool wakeWanted() const { return wake_.wanted; }
    [[nodiscard]] const std::optional<std::string>& focusCurrent() const { return focus_.current; }
    [[nodiscard]] std::optional<double> volumeDraft() const { return focus_.volumeDraft; }
    [[nodiscard]] const std::optional<Modal>& modal() const { return views_.modal; }
    [[nodiscard]] const std::optional<Pill>& pill() const { return views_.pill; }
    [[nodiscard]] const std::optional<Banner>& banner() const { return views_.banner; }
    [[nodiscard]] const std::optional<PopOut>& popOut() const { return views_.popOut; }

    // "running", "paused" (0 < secs < total) or "ready".
    [[nodiscard]] std::string uiState() const;
    [[nodiscard]] double liveSecs() const { return run_.secs; }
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

    // Length changes, session starts and application visibility.
    void addMinutes(double minutes);
    void set(double minutes);
    void reset();
    void discard();
    void startSession(std::string_view id);
    void applyStartupLength();
    void appVisible();
    void appHidden();

    // The host's attempt to turn notifications on ended; `message` is shown when it failed.
    void enablePushFinished(bool ok, std::string_view message);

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
    void setCustomValue(std::string_view text);
    void toggleCustom();
    void applyCustom();
    void savePreset();
    void setPresetName(std::string_view name);
    void cancelSavePreset();
    void confirmSavePreset();
    void deletePreset(std::int64_t index);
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
    [[nodiscard]] bool focusPreviewing() const { return focus_.previewTimer.has_value(); }
    void focusSoundPick(std::string_view id);
    void focusSoundSetVolume(double volume, bool save);
    void wakeLockSettingChanged(bool on);

    // Used inside the timer and by tests of its parts.
    [[nodiscard]] std::optional<JSONValue> planSession(const std::optional<JSONValue>& id) const;
    [[nodiscard]] JSONValue newRun();
    // The prefix, the clock in base 36, then digits 2 up to `end` of a random number in base
    // 36 (the device, run and shared-record identifiers).
    [[nodiscard]] std::string stampedId(char prefix, std::int64_t end);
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

    // The end is seen this long after it falls due, even when the one-second tick runs late.
    static constexpr double kEndSlack = 20;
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
    // Whether a setting is the JSON false itself: 0, null or "false" are not.
    [[nodiscard]] bool settingIsFalse(std::string_view name) const;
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

    // The run: its length, what it counts for, where its countdown stands.
    struct Run {
        double secs = 1500;
        double total = 1500;
        std::optional<std::string> classId;
        std::optional<std::string> sessionId;
        bool running = false;
        double endAt = 0;
        bool pushSet = false;
        bool quietIdle = false;
        JSONValue id = JSONValue("");
        bool restored = false;
        // The last state saved locally, so that an unchanged one is not written again.
        std::string stateSig;
    } run_;

    // The copy in the document that other devices follow.
    struct Sharing {
        std::string device;
        JSONValue by;
        bool linked = false;
        JSONValue sharedId = JSONValue("");
        bool adopting = false;
    } sharing_;

    struct Alarm {
        bool ringing = false;
        bool sounding = false;
    } alarm_;

    struct KeepAwake {
        bool wanted = false;
        std::optional<TimerHandle> releaseTimeout;
    } wake_;

    struct Focus {
        std::optional<std::string> current;
        std::optional<double> volumeDraft;
        std::optional<TimerHandle> previewTimer;
    } focus_;

    // The dialog, pill, banner and pop-out models.
    struct Views {
        std::optional<Modal> modal;
        std::optional<Pill> pill;
        std::optional<Banner> banner;
        std::optional<PopOut> popOut;
        std::int64_t serials = 0;
    } views_;

    struct Ticking {
        std::optional<TimerHandle> interval;
        bool intervalLive = false;  // checked in debug builds: a start never leaves one behind
        std::optional<TimerHandle> endTimeout;
        bool hasTick = false;
    } ticking_;
};

}  // namespace morvane
