#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <unicode/locid.h>
#include <unicode/timezone.h>

#include "App/Services/PendingAttachment.h"
#include "App/Services/PlannerSnapshot.h"
#include "App/Services/QuickAddHint.h"
#include "App/Services/QuickAddPreview.h"
#include "App/Web/WebController.h"
#include "Morvane/Runtime/MainLoop.h"
#include "Morvane/Runtime/Task.h"
#include "Platform/Clock.h"
#include "Platform/Color.h"
#include "Platform/FileProbe.h"
#include "Platform/QuickAddWindow.h"

namespace talvor {

// The page's scripts of quick add: bodies of asynchronous functions whose values come only as
// named arguments.
namespace QuickAddScripts {
// Arguments "raw", "pick"; answers the preview as JSON text.
extern const char* const kParse;
// Arguments "raw", "pick"; answers the new assignment's identifier.
extern const char* const kAdd;
// Arguments "id", "name", "type", "b64"; a non-empty text answer is the page's failure.
extern const char* const kAttachFile;
// Arguments "id", "url", "label"; as for files.
extern const char* const kAttachLink;
}  // namespace QuickAddScripts

// The quick-add form of one showing of the panel: the line the page parses as it is typed,
// its readback and status, the pending attachments, the existing-assignment picker, and the
// add flow that creates the item through the page and attaches each file and link. Its tasks
// hold it, so they finish when the panel shows a new form. Main loop only.
class QuickAddForm : public std::enable_shared_from_this<QuickAddForm> {
public:
    struct Input {
        std::string initialText;
        std::vector<PendingAttachment> attachments;
        bool startWithExisting = false;
        std::optional<QuickAddHint> hint;
        std::function<void()> close;
        // Whenever what `view()` shows may have changed.
        std::function<void()> changed;
    };
    struct Dependencies {
        WebController& web;
        const FileProbe& files;
        // The share inbox; none when the account has no home folder.
        std::optional<std::filesystem::path> inbox;
        const icu::TimeZone& zone;
        const icu::Locale& locale;
        const Clock& clock;
    };

    using View = QuickAddView;
    using Readback = QuickAddView::Readback;
    using Status = QuickAddView::Status;

    static constexpr const char* kSignIn = "Open Talvor Planner and sign in to add assignments.";
    static constexpr const char* kNotReached =
        "Talvor Planner couldn\u2019t reach the planner, so this wasn\u2019t added. Press Return to try again.";
    static constexpr morvane::MainLoop::Duration kTipInterval{3'500};
    static constexpr morvane::MainLoop::Duration kCloseAfterDone{1'300};
    static constexpr std::size_t kPickerRows = 40;

    static std::shared_ptr<QuickAddForm> make(Dependencies dependencies, Input input);
    ~QuickAddForm();
    QuickAddForm(const QuickAddForm&) = delete;
    QuickAddForm& operator=(const QuickAddForm&) = delete;

    // Coming on screen: the initial text (parsed when not empty), the mode, the example timer.
    void appeared();
    void setText(std::string text);
    void pickClass(const std::string& classId);
    void setExisting(bool existing);
    void setSearch(std::string search);
    // The web host's load state or the snapshot's sign-in changed.
    void pageChanged();
    // Return.
    void add();
    // A picker row.
    void attachTo(const std::string& id, const std::string& title);
    // Escape.
    void escape();

    [[nodiscard]] View view() const;
    [[nodiscard]] std::string tipText() const;
    [[nodiscard]] Readback readback(const QuickAddPreview& preview) const;
    [[nodiscard]] std::optional<Status> status() const;
    [[nodiscard]] std::string summary(const QuickAddPreview& preview) const;
    // The page's parse of `raw` with the current pick; none when the page is not ready or the
    // answer does not read.
    morvane::Task<std::optional<QuickAddPreview>> parse(std::string raw);

    [[nodiscard]] const std::string& text() const { return text_; }
    [[nodiscard]] const std::optional<QuickAddPreview>& preview() const { return preview_; }
    [[nodiscard]] const std::optional<std::string>& done() const { return done_; }
    [[nodiscard]] const std::optional<std::string>& failure() const { return failure_; }
    [[nodiscard]] const std::optional<std::string>& createdId() const { return createdId_; }
    [[nodiscard]] const std::optional<std::string>& pickedClassId() const { return pickedClassId_; }
    [[nodiscard]] bool existing() const { return existing_; }

    // The share inbox's folder that held `file`: a direct child of the resolved inbox named by an
    // upper-case UUID, else none.
    [[nodiscard]] static std::optional<std::filesystem::path> inboxFolder(const std::filesystem::path& file,
                                                                          const std::filesystem::path& inbox);

private:
    struct Source {
        std::string raw;
        std::optional<std::string> pick;
        friend bool operator==(const Source&, const Source&) = default;
    };

    QuickAddForm(Dependencies dependencies, Input input);
    void startParse();
    void notePageState();
    void changed() const;
    morvane::Task<void> parseAndStore(std::string raw);
    // Whether the page is there for an add, waited for while it is offline or loading; one
    // that never came is the form's failure.
    morvane::Task<bool> pageBack();
    morvane::Task<void> addTask(std::string line);
    morvane::Task<void> attachAll(std::string id, std::string doneMessage);
    morvane::Task<std::optional<std::string>> attach(const PendingAttachment& attachment, const std::string& id);
    void finish(std::string message);
    [[nodiscard]] std::vector<std::string> problemsOf(bool onlyUndelivered) const;
    [[nodiscard]] bool delivered(std::size_t index) const;
    // The text is the one given, never changed, and the name of a file given without its extension.
    [[nodiscard]] bool showsAFilesName() const;
    // A press refused for an attachment's problem: the status line says it again.
    void refuse(std::string problem);

    Dependencies deps_;
    Input input_;
    morvane::MainLoop& loop_;
    std::optional<std::string> createdId_;
    std::string createdSummary_;
    std::string text_;
    bool edited_ = false;  // the text was changed from the one given
    std::optional<QuickAddPreview> preview_;
    std::optional<Source> previewSource_;
    std::optional<std::string> done_, failure_;
    std::uint64_t refusals_ = 0;  // presses refused with `failure_`
    bool existing_ = false;
    bool waitingForPage_ = false;
    bool unreached_ = false;  // the page was last seen offline, not yet ready again
    std::string search_;
    std::optional<std::string> pickedClassId_;
    std::uint64_t tip_ = 0;
    std::optional<morvane::TimerId> tipTimer_;
    // Attachments the page took, for the assignment `deliveredTo`.
    std::string deliveredTo_;
    std::vector<bool> delivered_;
};

}  // namespace talvor
