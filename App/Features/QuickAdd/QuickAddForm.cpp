/*
 * Runs one showing of the quick-add panel by asking scripts in the web page to parse a typed line,
 * create the assignment and store its files and links. A changed text, class pick or page state
 * spawns a parse, whose answer is kept with the text and pick it was made from. view() builds what
 * is shown from that stored state, and changed() tells the owner to read it again. add() waits for
 * the page, parses again if the stored answer is stale, creates the item and hands over to
 * attachAll(), while attachTo() enters there directly for an existing item. The created identifier
 * and the delivery flags outlive a failed attachment, so a retry neither creates the item again
 * nor resends what was taken.
 */
#include "App/Features/QuickAdd/QuickAddForm.h"

#include <algorithm>
#include <memory>
#include <span>
#include <utility>

#include <unicode/brkiter.h>
#include <unicode/coll.h>
#include <unicode/stsearch.h>
#include <unicode/tblcoll.h>

#include "App/Features/QuickAdd/QuickAddTexts.h"
#include "App/Services/DueText.h"
#include "App/Services/UnreachableText.h"
#include "Morvane/Crypto/PlannerCrypto.h"
#include "Morvane/JSON/ASCII.h"
#include "Shared/HexColor.h"
#include "Shared/TextRules.h"

namespace talvor {

namespace QuickAddScripts {
// The pick is lent to the page for this one parse: the finally block puts the former value back
// even when parsing throws. An empty pick becomes null, which is how parse() passes "no class
// picked". The fields added at the end, such as hasClass and linkCount, are computed here, and
// addTask() and readback() depend on them.
const char* const kParse =
    "const canPick = typeof qaApplyClassPick === 'function' && typeof _qaClassPick !== 'undefined';\n"
    "let p;\n"
    "if (canPick) {\n"
    "  const before = _qaClassPick;\n"
    "  _qaClassPick = pick || null;\n"
    "  try { p = qaApplyClassPick(quickAddParse(raw), raw); } finally { _qaClassPick = before; }\n"
    "} else p = quickAddParse(raw);\n"
    "const c = p && p.classId ? cls(p.classId) : null;\n"
    "return JSON.stringify(Object.assign({}, p, {\n"
    "  className: p.className || (c ? c.name : ''), hasClass: !!(p && p.classId),\n"
    "  repeatLabel: p && p.repeat && typeof qaRepeatLabel === 'function' ? qaRepeatLabel(p.repeat) : null,\n"
    "  linkCount: p && p.links ? p.links.length : 0,\n"
    "}));";
// Unlike kParse, an empty pick leaves the page's own value alone, and this script does not put the
// earlier value back.
const char* const kAdd =
    "if (pick && typeof _qaClassPick !== 'undefined') _qaClassPick = pick; return window.__plannerQuickAdd(raw)";
const char* const kAttachFile = "return await window.__plannerAttachFile(id, name, type, b64)";
const char* const kAttachLink = "return window.__plannerAttachLink(id, url, label)";
}  // namespace QuickAddScripts

namespace {

using morvane::JSONObject;
using morvane::JSONValue;

std::string utf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

// Uses the same trimming as add(), so a text that is blank here is also one that add() does not
// submit.
bool blank(std::string_view text) {
    return trimmedSpacesAndTabs(text).empty();
}

// Counts the boundaries after the start: "abc" stops at 1, 2 and 3, giving 3. Without an iterator
// the byte count stands in, which is at least as large, so a length limit can only become
// stricter.
std::size_t graphemes(const std::string& text, const icu::Locale& locale) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> breaks(icu::BreakIterator::createCharacterInstance(locale, status));
    if (U_FAILURE(status)) return text.size();
    const icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(text);
    // The iterator reads this string in place, so it needs a named variable that outlives the
    // loop.
    breaks->setText(unicode);
    std::size_t count = 0;
    for (breaks->first(); breaks->next() != icu::BreakIterator::DONE;) ++count;
    return count;
}

// The first grapheme upper-cased with the full case mapping ("ß" -> "SS"), the rest unchanged.
std::string capitalised(const std::string& text, const icu::Locale& locale) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> breaks(icu::BreakIterator::createCharacterInstance(locale, status));
    icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(text);
    // The empty case has to leave here: next() would return DONE, a negative number, and the split
    // below needs a real boundary.
    if (U_FAILURE(status) || unicode.isEmpty()) return text;
    breaks->setText(unicode);
    breaks->first();
    const int32_t end = breaks->next();
    icu::UnicodeString first(unicode, 0, end), rest(unicode, end);
    first.toUpper(locale);
    return utf8(first) + utf8(rest);
}

// Whether `text` contains `search`, case and accents aside as the locale's collator sees them.
bool containsIgnoringCase(const std::string& text, const std::string& search, const icu::Locale& locale) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(locale, status));
    auto* rules = dynamic_cast<icu::RuleBasedCollator*>(collator.get());
    // Without a rule-based collator the search falls back to an exact byte match, so case counts
    // there.
    if (U_FAILURE(status) || !rules) return text.find(search) != std::string::npos;
    rules->setStrength(icu::Collator::SECONDARY);
    icu::StringSearch finder(icu::UnicodeString::fromUTF8(search), icu::UnicodeString::fromUTF8(text), rules, nullptr,
                             status);
    if (U_FAILURE(status)) return false;
    return finder.first(status) != USEARCH_DONE && U_SUCCESS(status);
}

// Folds an error, a missing value, a non-text value and an empty text into none. The callers read
// none differently: for addTask() it means no assignment was made, for attach() that the page had
// nothing to object to.
std::optional<std::string> nonEmptyText(const WebView::Result& result) {
    if (result.error || !result.value) return std::nullopt;
    auto text = result.value->stringValue();
    if (!text || text->empty()) return std::nullopt;
    return std::string(*text);
}

// "0F8FAD5B-D9CB-469F-A165-70867728950E": the share program's folder names.
bool upperUUID(std::string_view name) {
    // 32 hex digits and 4 dashes make 36 characters, with dashes at 8, 13, 18 and 23. A lower-case
    // "a" is a hex digit but is still refused.
    if (name.size() != 36) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? c != '-' : !morvane::ascii::isHexDigit(c) || morvane::ascii::isLower(c)) return false;
    }
    return true;
}

}  // namespace

// The constructor is private, so std::make_shared could not call it. The form must be owned by a
// shared_ptr because its tasks and its timer call shared_from_this() and weak_from_this().
std::shared_ptr<QuickAddForm> QuickAddForm::make(Dependencies dependencies, Input input) {
    return std::shared_ptr<QuickAddForm>(new QuickAddForm(std::move(dependencies), std::move(input)));
}

// Takes the main loop current at construction, which then runs the tip timer and the delayed
// close.
QuickAddForm::QuickAddForm(Dependencies dependencies, Input input)
    : deps_(std::move(dependencies)), input_(std::move(input)), loop_(morvane::MainLoop::current()) {}

QuickAddForm::~QuickAddForm() {
    if (tipTimer_) loop_.cancel(*tipTimer_);
}

// The page state is noted before the text is set, so the first view already knows whether the page
// is offline. An empty initial text equals the empty text_, so setText() returns at once and no
// parse is made.
void QuickAddForm::appeared() {
    existing_ = input_.startWithExisting;
    notePageState();
    if (!tipTimer_) {
        // A strong pointer in the repeating callback would keep the form alive for as long as the
        // loop holds the timer, and the destructor that cancels it would not run.
        std::weak_ptr<QuickAddForm> weak = weak_from_this();
        tipTimer_ = loop_.every(kTipInterval, [weak] {
            // The example only moves on while the field is empty.
            if (auto self = weak.lock(); self && self->text_.empty()) {
                ++self->tip_;
                self->changed();
            }
        });
    }
    setText(input_.initialText);
}

void QuickAddForm::setText(std::string text) {
    if (text == text_) return;
    text_ = std::move(text);
    // This flag is not cleared again: typing a letter and deleting it restores the initial text
    // but still counts as edited, which showsAFilesName() relies on.
    if (text_ != input_.initialText) edited_ = true;
    // Emptying the line also drops the class pick, so the next line starts without it. This has to
    // come before startParse(), which sends the current pick along.
    if (blank(text_) && pickedClassId_) pickedClassId_.reset();  // a parse follows below either way
    changed();
    startParse();
}

void QuickAddForm::pickClass(const std::string& classId) {
    if (pickedClassId_ == classId) return;
    pickedClassId_ = classId;
    changed();
    startParse();
}

// Once the assignment exists the mode is fixed, because a retry has to go on delivering to that
// item. changed() runs even then, so the view is read again with the mode that was kept.
void QuickAddForm::setExisting(bool existing) {
    if (!createdId_) existing_ = existing;
    changed();
}

void QuickAddForm::setSearch(std::string search) {
    search_ = std::move(search);
    changed();
}

// Parses again because a parse asked for while the page was not ready came back as none.
void QuickAddForm::pageChanged() {
    notePageState();
    startParse();
}

void QuickAddForm::notePageState() {
    // The offline screen's reloads load the page again: unreached until one of them is ready.
    const LoadState::Kind kind = deps_.web.state.get().kind;
    // Loading leaves the flag as it was: offline sets it, the loading of a retry keeps it, and
    // ready clears it. The status line therefore does not flicker to another message during each
    // retry.
    if (kind != LoadState::Kind::loading) unreached_ = kind == LoadState::Kind::offline;
}

void QuickAddForm::escape() {
    if (input_.close) input_.close();
}

// The callback is optional, and calling an empty std::function would throw.
void QuickAddForm::changed() const {
    if (input_.changed) input_.changed();
}

// Earlier parses are not cancelled, so several can be under way while the student types.
void QuickAddForm::startParse() {
    morvane::spawn(parseAndStore(text_));
}

morvane::Task<void> QuickAddForm::parseAndStore(std::string raw) {
    auto self = shared_from_this();
    // Recorded before the await, since text and pick can both change while the page answers, and
    // before raw is moved away on the next line.
    Source source{raw, pickedClassId_};
    std::optional<QuickAddPreview> answer = co_await parse(std::move(raw));
    // The last to arrive wins; its source goes with it, so submission can tell a stale one.
    preview_ = std::move(answer);
    previewSource_ = std::move(source);
    changed();
}

// Reads the pick when it runs, not when the answer comes. A page that is not ready, a script error
// and a non-text answer all end as none.
morvane::Task<std::optional<QuickAddPreview>> QuickAddForm::parse(std::string raw) {
    auto self = shared_from_this();
    JSONObject arguments{{"raw", JSONValue(std::move(raw))}, {"pick", JSONValue(pickedClassId_.value_or(""))}};
    const std::optional<WebView::Result> result =
        co_await deps_.web.askIfReady(QuickAddScripts::kParse, std::move(arguments));
    if (!result || result->error || !result->value) co_return std::nullopt;
    const auto text = result->value->stringValue();
    if (!text) co_return std::nullopt;
    co_return QuickAddPreview::decode(*text);
}

// Keeps the order of the attachments. The callers show only the first problem found.
std::vector<std::string> QuickAddForm::problemsOf(bool onlyUndelivered) const {
    std::vector<std::string> found;
    for (std::size_t i = 0; i < input_.attachments.size(); ++i) {
        if (onlyUndelivered && delivered(i)) continue;
        if (auto problem = input_.attachments[i].problem(deps_.files)) found.push_back(std::move(*problem));
    }
    return found;
}

// delivered_ stays empty until attachAll() sizes it, so an index past its end means not yet
// delivered.
bool QuickAddForm::delivered(std::size_t index) const {
    return index < delivered_.size() && delivered_[index];
}

std::string QuickAddForm::summary(const QuickAddPreview& preview) const {
    return QuickAddTexts{deps_.zone, deps_.locale}.summary(preview);
}

std::string QuickAddForm::tipText() const {
    std::string name = "Chemistry";
    if (const auto& snapshot = deps_.web.snapshot.get(); snapshot && !snapshot->classes.empty()) {
        const std::string& first = snapshot->classes.front().name;
        // The first class name is used when it has 1 to 18 graphemes: "Biology" gives "Lab report
        // Friday Biology 45m". An empty or longer name leaves "Chemistry" in the example.
        if (!first.empty() && graphemes(first, deps_.locale) < 19) name = first;
    }
    const std::string examples[] = {
        "Lab report Friday " + name + " 45m", "Unit 3 test 10/14 #high", "Read ch. 5 tomorrow 30m",
        "Essay draft Monday at 8am #hard",    "Vocab quiz every Friday", "Worksheet today #light"};
    // The divisor must match the number of examples: tip 5 shows the last one and tip 6 starts
    // over with the first.
    return "Try \u201c" + examples[tip_ % 6] + "\u201d";
}

// Turns a parsed line into the class menu and a row of chips. A chip appears only for a value that
// is present and tells something, so type "assignment", priority "none" and zero links add
// nothing. The order of the pushes is the order of the chips.
QuickAddForm::Readback QuickAddForm::readback(const QuickAddPreview& preview) const {
    Readback out;
    out.title = preview.title.value_or("");
    if (const auto& snapshot = deps_.web.snapshot.get(); snapshot && !snapshot->classes.empty()) {
        QuickAddView::ClassMenu menu;
        menu.label =
            preview.className && !preview.className->empty() ? std::string(*preview.className) : "Pick a class";
        // These two sources get the "guessed" note on the menu; other sources, or none, leave it
        // unset.
        if (preview.classSource && (*preview.classSource == std::string_view("history") ||
                                    *preview.classSource == std::string_view("fallback")))
            menu.note = "  guessed";
        for (const auto& c : snapshot->classes) menu.items.emplace_back(c.id, c.name);
        out.classMenu = std::move(menu);
    }
    const QuickAddTexts texts{deps_.zone, deps_.locale};
    if (auto due = texts.dueText(preview)) {
        std::optional<std::string> note;
        // "next class" wins over "no day written", so a due text from the next class does not also
        // say that the day is missing. An absent hasDate counts as false.
        if (preview.nextClass.value_or(false))
            note = "next class";
        else if (!preview.hasDate.value_or(false))
            note = "no day written";
        out.chips.push_back({"calendar", std::move(*due), std::move(note)});
    }
    if (preview.type && *preview.type != std::string_view("assignment"))
        out.chips.push_back({"tag", capitalised(*preview.type, deps_.locale), std::nullopt});
    if (preview.priority && *preview.priority != std::string_view("none"))
        out.chips.push_back({"flag", capitalised(*preview.priority, deps_.locale) + " priority", std::nullopt});
    if (preview.effort && !preview.effort->empty())
        out.chips.push_back(
            {"gauge.with.dots.needle.33percent", capitalised(*preview.effort, deps_.locale), std::nullopt});
    if (auto duration = QuickAddTexts::durationText(preview))
        out.chips.push_back({"clock", std::move(*duration), std::nullopt});
    if (preview.repeatLabel && !preview.repeatLabel->empty())
        out.chips.push_back({"repeat", capitalised(*preview.repeatLabel, deps_.locale), std::nullopt});
    if (preview.linkCount && *preview.linkCount >= 1)
        out.chips.push_back(
            {"link", *preview.linkCount == 1 ? "1 link" : std::to_string(*preview.linkCount) + " links", std::nullopt});
    return out;
}

// The order of the checks is the order of precedence: the outcome of an add or attach comes first,
// then the state of the page, then the typed line, and the opening hint last. None means there is
// nothing to report.
std::optional<QuickAddForm::Status> QuickAddForm::status() const {
    using Kind = Status::Kind;
    if (done_) return Status{Kind::done, *done_, "checkmark.circle.fill"};
    // The refusal count travels with the message so that a second refusal with the same sentence
    // still gives a different status.
    if (failure_) return Status{Kind::failure, *failure_, "exclamationmark.triangle.fill", false, refusals_};
    // unreached_ keeps this message up while the page loads again after being offline. A ready
    // page overrides it.
    if (deps_.web.offline() || (unreached_ && deps_.web.state.get().kind != LoadState::Kind::ready))
        return Status{Kind::unreachable, kUnreachableSentence, std::nullopt};
    const auto& snapshot = deps_.web.snapshot.get();
    // A page that is not ready, a missing snapshot and a signed-out one share this sentence; the
    // offline case has already been answered above.
    if (deps_.web.state.get().kind != LoadState::Kind::ready || !snapshot || !snapshot->signedIn)
        return Status{Kind::signIn, kSignIn, std::nullopt};
    // addTask() also reports a missing class through this branch, by turning ok off in the stored
    // preview.
    if (preview_ && !preview_->ok && !blank(text_)) return Status{Kind::parseError, summary(*preview_), std::nullopt};
    if (input_.hint && blank(text_)) {
        if (*input_.hint == QuickAddHint::nothingSelected)
            return Status{
                Kind::hint,
                "Nothing was highlighted, or that app didn\u2019t share it. Type it here, or copy and paste it.",
                std::nullopt};
        return Status{Kind::hint,
                      "To read highlighted text, allow Talvor Planner in System Settings, Privacy & Security, "
                      "Accessibility.",
                      std::nullopt, true};
    }
    return std::nullopt;
}

// A shared file's name stands in for a text nobody typed: a student sharing a file mostly types
// a title of their own.
bool QuickAddForm::showsAFilesName() const {
    // With "Essay.pdf" shared and "Essay" as the initial text, this passes until the first edit.
    // The edited_ check is needed because a text typed back to the original would pass the
    // comparison.
    if (edited_ || text_.empty() || text_ != input_.initialText) return false;
    return std::any_of(input_.attachments.begin(), input_.attachments.end(), [&](const PendingAttachment& attachment) {
        return attachment.file() && attachment.file()->path.stem().string() == text_;
    });
}

// Has two shapes after the shared header: the picker of existing items returns early, and
// otherwise the line is shown with either its readback or a status, not both.
QuickAddForm::View QuickAddForm::view() const {
    View out;
    const auto& attachments = input_.attachments;
    if (!attachments.empty()) {
        QuickAddView::Header header;
        if (attachments.size() >= 2) {
            header.icon = "doc.on.doc";
            header.name = std::to_string(attachments.size()) + " files";
        } else {
            const PendingAttachment& only = attachments.front();
            header.name = only.label();
            if (only.link()) {
                header.icon = "link";
            } else {
                // An attachment that is not a link is taken to have a file, which is dereferenced
                // unchecked. Lowering the extension lets ".PDF" get the document icon too; other
                // extensions get the photo icon.
                const std::string extension = morvane::ascii::lowered(only.file()->path.extension().string());
                header.icon = extension == ".pdf" ? "doc.richtext" : "photo";
            }
        }
        for (const PendingAttachment& attachment : attachments) header.tooltip.push_back(attachment.label());
        header.modePickerEnabled = !createdId_;
        // A file the page took is not checked again: the share program's inbox copy is gone.
        if (auto found = problemsOf(true); !found.empty()) header.problem = found.front();
        out.header = std::move(header);
    }
    out.existing = existing_;
    out.search = search_;
    const auto& snapshot = deps_.web.snapshot.get();
    if (existing_) {
        if (snapshot) {
            const DueClock clock{deps_.clock.now(), deps_.zone, deps_.locale};
            DueTexts dueTexts(clock);
            const SnapshotFacts& facts = deps_.web.bridge().facts();
            // The position is needed besides the item, since the due facts are looked up by index
            // in the snapshot. The row number would not do, because a search skips items.
            for (std::size_t at = 0; at < snapshot->items.size(); ++at) {
                const auto& item = snapshot->items[at];
                // The limit counts rows kept, not items looked at: with 100 matches the first 40
                // in snapshot order are shown, and a late match is still found when few items
                // match.
                if (out.rows.size() == kPickerRows) break;
                // An empty search keeps each item without asking the collator, as ICU rejects an
                // empty pattern and the finder would then report no match.
                if (!search_.empty() && !containsIgnoringCase(item.title, search_, deps_.locale)) continue;
                QuickAddView::PickerRow row{item.id, item.title, snapshot->className(item.classId), std::nullopt,
                                            dueTexts.text(facts.due(at))};
                for (const auto& c : snapshot->classes) {
                    if (c.id == item.classId) {
                        row.bar = colorFromHex(std::string_view(c.color), HexSign::accepted);
                        break;
                    }
                }
                out.rows.push_back(std::move(row));
            }
        }
        // Also true when there is no snapshot yet.
        out.nothingMatches = out.rows.empty();
        // The picker shows only the outcome of a press; sign-in, hint and parse messages belong to
        // the typed line.
        if (failure_ || done_) out.status = status();
        return out;
    }
    out.text = text_;
    out.textSelected = showsAFilesName();
    out.placeholder = tipText();
    // A readback needs a good parse, a ready and signed-in page, a line that is not blank and no
    // outcome waiting to be shown. In other cases status() decides, and it may have nothing to
    // say.
    if (preview_ && preview_->ok && !done_ && !failure_ && deps_.web.state.get().kind == LoadState::Kind::ready &&
        snapshot && snapshot->signedIn && !blank(text_))
        out.readback = readback(*preview_);
    else
        out.status = status();
    return out;
}

// Each refused press says so below, where the student looks after Return: a second Return that
// changed nothing on screen would seem dead. The header keeps the attachment's own note.
void QuickAddForm::refuse(std::string problem) {
    failure_ = std::move(problem);
    ++refusals_;
    changed();
}

void QuickAddForm::add() {
    // Only what the page has not taken yet is checked: a delivered inbox file is gone by now.
    if (auto found = problemsOf(true); !found.empty()) {
        refuse(std::move(found.front()));
        return;
    }
    // An identifier here means an earlier press created the assignment but some attachment failed.
    // Only the delivery is repeated; going on to addTask() would create a second assignment.
    if (createdId_) {
        morvane::spawn(attachAll(*createdId_, "Added " + createdSummary_));
        return;
    }
    const std::string_view line = trimmedSpacesAndTabs(text_);
    if (line.empty() || waitingForPage_) return;
    morvane::spawn(addTask(std::string(line)));
}

morvane::Task<bool> QuickAddForm::pageBack() {
    auto self = shared_from_this();
    if (deps_.web.callable(WebController::Needs::readyPage)) co_return true;
    // Offline or loading, the line waits for the page as the page's other calls do; one press
    // waits, however often Return is pressed meanwhile.
    waitingForPage_ = true;
    // The old failure is cleared before waiting, since it would outrank the page's own message in
    // status().
    failure_.reset();
    const bool back = co_await deps_.web.waitUntilReady(WebController::kReadyWaitSeconds);
    waitingForPage_ = false;
    if (!back && !deps_.web.callable(WebController::Needs::readyPage)) {
        failure_ = kNotReached;
        changed();
    }
    co_return back;
}

// Takes the line by value, since the coroutine outlives the call that spawned it. It stops without
// adding anything when the page does not come back, the parse fails or no class is known.
morvane::Task<void> QuickAddForm::addTask(std::string line) {
    auto self = shared_from_this();
    if (!co_await pageBack()) co_return;
    // A preview made from another text or pick than the current one is not used.
    std::optional<QuickAddPreview> taken = preview_;
    // Pressing Return before the last answer arrives leaves the stored source on an older text,
    // such as "Quiz Fri" against "Quiz Friday", so the line is parsed again here. A preview whose
    // text and pick both match is reused without asking the page.
    if (!taken || previewSource_ != Source{text_, pickedClassId_}) {
        const Source source{text_, pickedClassId_};
        taken = co_await parse(line);
        previewSource_ = source;
    }
    preview_ = taken;
    changed();
    if (!preview_ || !preview_->ok) co_return;
    // The page can parse a line without finding its class. The stored preview is then turned into
    // a failed one, so the view drops the readback and status() reports the missing class as a
    // parse error.
    if (!preview_->hasClass.value_or(false)) {
        preview_->ok = false;
        preview_->error = decoding::Text("Add a class first");
        changed();
        co_return;
    }
    JSONObject arguments{{"raw", JSONValue(line)}, {"pick", JSONValue(pickedClassId_.value_or(""))}};
    const std::optional<WebView::Result> answer =
        co_await deps_.web.askIfReady(QuickAddScripts::kAdd, std::move(arguments), WebController::Needs::anyPage);
    const std::optional<std::string> id = answer ? nonEmptyText(*answer) : std::nullopt;
    if (!id) {
        failure_ = "Planner couldn\u2019t add that.";
        changed();
        co_return;
    }
    // Set before any attachment is sent: from here on a failure leads add() to the retry branch,
    // and the mode can no longer be switched.
    createdId_ = *id;
    // Kept as text because a later parse may replace preview_ before a retry needs the sentence.
    createdSummary_ = summary(*preview_);
    // Runs without attachments too: the loop then does nothing and the form goes straight to
    // finish().
    co_await attachAll(*id, "Added " + createdSummary_);
}

void QuickAddForm::attachTo(const std::string& id, const std::string& title) {
    if (input_.attachments.empty()) return;
    // Delivery flags count only for the assignment they were made for. If the first of two files
    // went to one item, a retry there checks just the second, while picking another item checks
    // both.
    if (auto found = problemsOf(id == deliveredTo_); !found.empty()) {
        refuse(std::move(found.front()));
        return;
    }
    const std::size_t count = input_.attachments.size();
    const std::string message = count == 1 ? "Added " + input_.attachments.front().label() + " to " + title
                                           : "Added " + std::to_string(count) + " files to " + title;
    morvane::spawn(attachAll(id, message));
}

// Sends the attachments one after another and carries on past a failure, so one bad file does not
// hold back the rest. Only when none fail does the form finish; otherwise the failures are joined
// into one message and the flags stay for the next press.
morvane::Task<void> QuickAddForm::attachAll(std::string id, std::string doneMessage) {
    auto self = shared_from_this();
    const auto& attachments = input_.attachments;
    // A new target starts with all flags false, while the same target keeps them, which is what
    // makes a retry skip what was delivered.
    if (deliveredTo_ != id) {
        deliveredTo_ = id;
        delivered_.assign(attachments.size(), false);
    }
    std::vector<std::string> failures;
    for (std::size_t i = 0; i < attachments.size(); ++i) {
        if (delivered_[i]) continue;
        const PendingAttachment& attachment = attachments[i];
        if (auto problem = co_await attach(attachment, id)) {
            // The label tells which attachment failed, and is left out when there is only one.
            failures.push_back(attachments.size() >= 2 ? attachment.label() + ": " + *problem : *problem);
            continue;
        }
        // Marked before the inbox copy is removed, so that later checks skip a file that is no
        // longer on disk.
        delivered_[i] = true;
        if (const auto* file = attachment.file(); file && deps_.inbox) {
            // Only a copy in the share inbox is removed; a file from elsewhere yields no folder
            // and stays where it is.
            if (auto folder = inboxFolder(file->path, *deps_.inbox)) {
                std::error_code ignored;
                // The error_code form does not throw on a file system error. A folder that cannot
                // be removed does not turn the delivery into a failure.
                std::filesystem::remove_all(*folder, ignored);
            }
        }
    }
    if (failures.empty()) {
        std::string message = std::move(doneMessage);
        // Only a newly created item gets this ending, as in "with Essay.pdf"; the message from
        // attachTo() already names what was attached. It has to be built before finish(), which
        // clears both the attachments and the identifier.
        if (createdId_ == id) {
            if (attachments.size() == 1) message += " with " + attachments.front().label();
            if (attachments.size() >= 2) message += " with " + std::to_string(attachments.size()) + " files";
        }
        finish(std::move(message));
        co_return;
    }
    std::string joined;
    for (const std::string& failure : failures) joined += (joined.empty() ? "" : " ") + failure;
    failure_ = createdId_ == id ? "Added the assignment, but " + joined + " Press Return to try again." : joined;
    changed();
}

// Returns none when the page took the attachment, else the sentence to show. Both parameters are
// references, so the caller must await the task and keep them alive: id lives in attachAll()'s
// frame and the attachment in input_.
morvane::Task<std::optional<std::string>> QuickAddForm::attach(const PendingAttachment& attachment,
                                                               const std::string& id) {
    auto self = shared_from_this();
    constexpr auto needs = WebController::Needs::anyPage;
    const std::string closed = "Planner isn\u2019t open.";
    // Told before any file is read.
    if (!deps_.web.callable(needs)) co_return closed;
    const std::string name = attachment.label();
    if (const auto* link = attachment.link()) {
        JSONObject arguments{{"id", JSONValue(id)}, {"url", JSONValue(link->url)}, {"label", JSONValue(link->label)}};
        const std::optional<WebView::Result> answer =
            co_await deps_.web.askIfReady(QuickAddScripts::kAttachLink, std::move(arguments), needs);
        if (!answer) co_return closed;
        if (answer->error) co_return "Planner couldn\u2019t add the link.";
        co_return nonEmptyText(*answer);
    }
    // Checked again although add() and attachTo() did so before spawning, because the file can
    // change or vanish while the page or an earlier attachment is awaited.
    if (auto problem = attachment.problem(deps_.files)) co_return problem;
    const std::optional<std::string> type = attachment.mimeType();
    const std::string unreadable = "Couldn\u2019t read " + name + ".";
    if (!type) co_return unreadable;
    // One byte past the limit tells a file that grew since its check.
    const std::optional<std::string> bytes =
        deps_.files.readAtMost(attachment.file()->path, PendingAttachment::kMaximumBytes + 1);
    if (!bytes) co_return unreadable;
    // The read stops one byte past the limit, so a larger file is recognised without being loaded
    // whole.
    if (bytes->size() > PendingAttachment::kMaximumBytes) co_return name + " is over the 25 MB limit.";
    std::string b64 =
        morvane::PlannerCrypto::base64(std::span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()));
    JSONObject arguments{{"id", JSONValue(id)},
                         {"name", JSONValue(attachment.file()->path.filename().string())},
                         {"type", JSONValue(*type)},
                         {"b64", JSONValue(std::move(b64))}};
    const std::optional<WebView::Result> answer =
        co_await deps_.web.askIfReady(QuickAddScripts::kAttachFile, std::move(arguments), needs);
    if (!answer) co_return closed;
    if (answer->error) co_return "Planner couldn\u2019t store " + name + ".";
    co_return nonEmptyText(*answer);
}

// Clears the text directly rather than through setText(), so no parse is started for the empty
// line. With the identifier gone, a later add() would create a new assignment instead of retrying
// this one.
void QuickAddForm::finish(std::string message) {
    failure_.reset();
    done_ = std::move(message);
    text_.clear();
    // The files went with the assignment: their header, and its settled mode, go too.
    input_.attachments.clear();
    createdId_.reset();
    changed();
    auto self = shared_from_this();
    // The callback holds the form strongly, so it lives until the message has been shown and close
    // has been called, even if the panel lets go of it earlier.
    loop_.after(kCloseAfterDone, [self] {
        self->done_.reset();
        self->changed();
        if (self->input_.close) self->input_.close();
    });
}

// The result is handed to remove_all(), so each doubt ends as none: a path that does not resolve,
// a folder that is not directly inside the inbox, or a name that is not an upper-case UUID.
std::optional<std::filesystem::path> QuickAddForm::inboxFolder(const std::filesystem::path& file,
                                                               const std::filesystem::path& inbox) {
    std::error_code error;
    const std::filesystem::path resolvedInbox = std::filesystem::canonical(inbox, error);
    if (error) return std::nullopt;
    // Both paths are resolved through symbolic links before they are compared, so a linked inbox
    // still matches. A file lying directly in the inbox gives the inbox itself here, whose parent
    // differs, and so is refused.
    const std::filesystem::path folder = std::filesystem::canonical(file.parent_path(), error);
    if (error || folder.parent_path() != resolvedInbox) return std::nullopt;
    if (!upperUUID(folder.filename().string())) return std::nullopt;
    return folder;
}

}  // namespace talvor
