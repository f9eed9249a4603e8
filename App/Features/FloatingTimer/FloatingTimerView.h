#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "App/Features/FloatingTimer/AlbumArt.h"
#include "App/Features/FloatingTimer/StudyMusic.h"
#include "App/Services/PlannerSnapshot.h"
#include "App/Web/WebController.h"
#include "Morvane/Runtime/Task.h"
#include "Platform/Clock.h"
#include "Platform/Defaults.h"
#include "Platform/FloatingPanel.h"
#include "Platform/ImageDecoder.h"

namespace talvor {

// The floating timer's card: what it shows of the snapshot's timer at a given instant, and
// what its controls send to the page. It keeps no timer state of its own, only the song of its
// music strip, which it asks the player for every 2 s while the card is on screen. Main loop
// only.
class FloatingTimerView {
public:
    using Instant = PlannerSnapshot::Instant;

    struct Services {
        WebController& web;
        const Defaults& defaults;
        StudyMusic& music;
        const Clock& clock;
        std::function<void()> showMainWindow;
        std::function<void()> close;         // hides the panel, "floatingTimerOpen" false
        std::function<bool()> panelVisible;  // the panel exists and is on screen
        std::function<void(bool ended)> drag;
        std::function<void()> changed;  // the song changed: draw again
        // Reads the music row's artwork; none draws the faint square in its place.
        const ImageDecoder* pictures = nullptr;
    };

    static constexpr double kWidth = 360, kHeight = 112, kHeightWithRow = 160;
    static constexpr const char* kSignIn = "Sign in to Talvor Planner";

    explicit FloatingTimerView(Services services);
    ~FloatingTimerView();
    FloatingTimerView(const FloatingTimerView&) = delete;
    FloatingTimerView& operator=(const FloatingTimerView&) = delete;

    // The card as the snapshot, the clock and the song stand; starts the music poll anew when
    // the player to show changed.
    [[nodiscard]] FloatingTimerCard card(bool dark);

    // 1 - left / total within [0, 1]; 0 for no total or a result that is not a number.
    [[nodiscard]] static double progress(std::int64_t secondsLeft, double total);
    [[nodiscard]] static std::string title(const PlannerSnapshot& snapshot);

    // The music strip: the player key to show ("" for none), and which form shows.
    [[nodiscard]] std::string musicApp() const;
    [[nodiscard]] bool showsHeader() const;
    [[nodiscard]] bool showsRow() const;
    [[nodiscard]] const std::optional<StudyMusic::Track>& track() const { return track_; }
    // Sends a command to the player, then asks it what plays 0.3 s later.
    void musicCommand(const std::string& command);
    void openTimer();

private:
    struct Poll {
        std::string key;
        std::shared_ptr<bool> cancelled;
        morvane::TaskHandle<void> task;
    };
    static morvane::Task<void> pollMusic(FloatingTimerView* self, std::string key, std::shared_ptr<bool> cancelled);
    static morvane::Task<void> runCommand(FloatingTimerView* self, std::string key, std::string command,
                                          std::shared_ptr<bool> gone);
    void followMusicApp();
    void setTrack(std::optional<StudyMusic::Track> track);
    [[nodiscard]] const PlannerSnapshot* usableSnapshot() const;
    [[nodiscard]] FloatingTimerCard::Song song(const StudyMusic::Track& track);

    Services services_;
    std::optional<AlbumArt> art_;
    std::optional<StudyMusic::Track> track_;
    std::optional<Poll> poll_;
    std::shared_ptr<bool> gone_ = std::make_shared<bool>(false);
};

}  // namespace talvor
