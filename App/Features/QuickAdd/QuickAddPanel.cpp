/*
 * Joins one window, one form and the page. show() builds a new form and puts its view in the
 * window; what the user does there goes to the form through the handlers set in the constructor,
 * and changes of the form or the page come back through redraw(). close() and resigned() both end
 * a showing, but only close() hands the focus back to the application kept in returnTo_. Callbacks
 * given to the page, the hot keys, the loop and the form carry a weak reference to alive_, which
 * expires with the panel.
 */
#include "App/Features/QuickAdd/QuickAddPanel.h"

#include <utility>

namespace talvor {

// The subscriptions and handlers are set up once, before any form exists, so those that reach the
// form test form_ first. They look form_ up when called, and so act on the form of the latest
// show().
QuickAddPanel::QuickAddPanel(Dependencies dependencies)
    : deps_(std::move(dependencies)), loop_(morvane::MainLoop::current()) {
    WebController& web = deps_.form.web;
    // The observers hold a weak copy: a strong one would keep the flag alive after the panel, and
    // the test would never fail.
    std::weak_ptr<bool> alive = alive_;
    web.state.observe([this, alive] {
        if (alive.expired() || !form_) return;
        form_->pageChanged();
        redraw();
    });
    web.snapshot.observe([this, alive] {
        if (alive.expired() || !form_) return;
        const auto& snapshot = deps_.form.web.snapshot.get();
        const std::optional<bool> signedIn = snapshot ? std::optional(snapshot->signedIn) : std::nullopt;
        // Three states are compared: no snapshot, signed out, signed in. A first snapshot that is
        // signed in goes from none to true and tells the form; the next one, true again, only
        // redraws.
        if (signedIn != signedIn_) {
            signedIn_ = signedIn;
            form_->pageChanged();
        }
        redraw();
    });
    deps_.window.setHandlers(QuickAddActions{
                                 .textChanged =
                                     [this](std::string text) {
                                         if (form_) form_->setText(std::move(text));
                                     },
                                 .submit =
                                     [this] {
                                         if (form_) form_->add();
                                     },
                                 .cancel =
                                     [this] {
                                         if (form_) form_->escape();
                                     },
                                 .pickClass =
                                     [this](std::string id) {
                                         if (form_) form_->pickClass(id);
                                     },
                                 .modeChanged =
                                     [this](bool existing) {
                                         if (form_) form_->setExisting(existing);
                                     },
                                 .searchChanged =
                                     [this](std::string search) {
                                         if (form_) form_->setSearch(std::move(search));
                                     },
                                 .pickAssignment =
                                     [this](std::string id, std::string title) {
                                         if (form_) form_->attachTo(id, title);
                                     },
                                 .openSettings =
                                     [this] {
                                         // An empty std::function throws when called, so a panel
                                         // built without this action ignores the click.
                                         if (deps_.openAccessibilitySettings) deps_.openAccessibilitySettings();
                                     },
                             },
                             [this] { resigned(); });
}

bool QuickAddPanel::install() {
    std::weak_ptr<bool> alive = alive_;
    return deps_.hotKeys.bind(kHotKeyName, hotKeyTable::quickAdd.keys(), [this, alive] {
        if (!alive.expired()) hotKey();
    });
}

// Also works while the panel is already visible: the form is replaced and the window is filled,
// placed and presented again. Without `returnTo` the earlier application is forgotten.
void QuickAddPanel::show(std::string text, std::vector<PendingAttachment> attachments, bool existing,
                         std::optional<RunningApplication> returnTo, std::optional<QuickAddHint> hint) {
    std::weak_ptr<bool> alive = alive_;
    returnTo_ = std::move(returnTo);
    const auto snapshot = deps_.form.web.snapshot.get();
    // Set to what the new form starts from, so that the next snapshot with the same sign-in is not
    // taken for a change.
    signedIn_ = snapshot ? std::optional(snapshot->signedIn) : std::nullopt;
    form_ = QuickAddForm::make(deps_.form, QuickAddForm::Input{
                                               .initialText = std::move(text),
                                               .attachments = std::move(attachments),
                                               .startWithExisting = existing,
                                               .hint = hint,
                                               .close =
                                                   [this, alive] {
                                                       if (!alive.expired()) close();
                                                   },
                                               .changed =
                                                   [this, alive] {
                                                       if (!alive.expired()) redraw();
                                                   },
                                           });
    // Called once form_ holds the new form, so that a change it reports at once redraws this form
    // and not the one before.
    form_->appeared();
    const double width = deps_.window.setContent(form_->view());
    if (const auto area = deps_.window.workArea())
        deps_.window.moveTo(area->x + area->width / 2 - width / 2, area->y + kTopFraction * area->height);
    deps_.window.present();
    // Starts the settle time that resigned() measures. A focus loss during present() is judged in
    // a later turn of the loop, when this is already set.
    shownAt_ = loop_.now();
}

// Taking returnTo_ out makes the return happen once: a second close() only hides the window. The
// form stays in form_ until the next show() replaces it.
void QuickAddPanel::close() {
    const std::optional<RunningApplication> returnTo = std::exchange(returnTo_, std::nullopt);
    // The application, unless it has ended meanwhile, is activated before the panel goes: a
    // window manager hands a vanishing window's focus on at once, and doing so after the
    // activation would undo it.
    if (returnTo && deps_.applications)
        if (const auto running = deps_.applications->application(returnTo->processId); running && !running->terminated)
            deps_.applications->activate(*running);
    deps_.window.orderOut();
}

// Names no application to return to, so closing a panel opened this way only hides it.
void QuickAddPanel::hotKey() {
    if (deps_.window.isVisible())
        close();
    else
        show("", {}, false);
}

void QuickAddPanel::resigned() {
    std::weak_ptr<bool> alive = alive_;
    // After the event that took the focus, so a close it caused has already hidden the window.
    loop_.post([this, alive] {
        if (alive.expired()) return;
        // A focus lost 1.5 s after showing presents the window again; from exactly 2 s on, it
        // hides. Visibility is tested as well, or a panel closed within the settle time would come
        // back.
        const bool settling = shownAt_ && loop_.now() - *shownAt_ < kSettleTime;
        if (settling && deps_.window.isVisible()) {
            deps_.window.present();
        } else {
            // The student went to another window, which keeps the focus.
            deps_.window.orderOut();
            // Left set, it would let a later close() take the focus away from the window the
            // student chose.
            returnTo_.reset();
        }
    });
}

// A hidden window is left as it is, since show() sets the whole view anyway. The window is not
// moved here, so it keeps its place while the form changes.
void QuickAddPanel::redraw() {
    if (form_ && deps_.window.isVisible()) deps_.window.setContent(form_->view());
}

}  // namespace talvor
