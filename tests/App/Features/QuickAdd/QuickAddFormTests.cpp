/*
 * Drives the quick add form against a fake planner page on a virtual clock, and checks what the
 * form shows, what it sends to the page and what becomes of the attached files. A test makes a
 * form through the fixture, queues answers in the fake view, runs or advances the loop, then
 * compares the form's state with the logged calls. Answers are matched to calls by order alone, so
 * the queue must list them in the order the calls finish. Because page calls wait for the loop,
 * answers may still be queued after a press, as long as the loop has not moved.
 */
#include "App/Features/QuickAdd/QuickAddForm.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "App/Services/UnreachableText.h"
#include "Platform/PosixFileProbe.h"
#include "tests/support/fixtures/SteppedClock.h"
#include "tests/support/fixtures/TemporaryFolder.h"
#include "tests/support/fixtures/TestData.h"
#include "tests/support/fixtures/WidgetFeeds.h"
#include "tests/support/program/FakePlannerPage.h"
#include "tests/support/services/CallLog.h"

namespace talvor {
namespace {

using morvane::JSONObject;
using morvane::JSONValue;
using morvane::MainLoop;
using Kind = QuickAddView::Status::Kind;

// ICU's factory hands over a raw pointer that the caller must delete, hence the owner here. Forms
// get the zone by reference, so it has to outlive them.
const std::unique_ptr<icu::TimeZone> kYork(icu::TimeZone::createTimeZone("America/New_York"));
const icu::Locale kEnglish("en_US");
// Head of the failure text when the assignment itself was created but an attachment was not. Tests
// append the attachment's problem and the call to retry.
constexpr auto kThere = "Added the assignment, but ";

// A result holds a value and an error, both optional. This fills the value alone and thrown() the
// error alone; a default Result has neither, which is a third case that the parse test also feeds
// in.
WebView::Result answer(JSONValue value) {
    return {std::move(value), std::nullopt};
}
WebView::Result thrown() {
    return {std::nullopt, "TypeError"};
}
// A parse answer as the page's script writes it.
WebView::Result parsed(const std::string& json) {
    // The parse script ends in JSON.stringify, so its answer is one string holding JSON and not an
    // object. Passing a JSONObject here would test a shape the script never returns.
    return answer(JSONValue(json));
}
// Several tests spell out the text made from these fields: the date becomes "Oct 14", 90 minutes
// becomes "1h 30m", and the class name becomes "to Chemistry".
const std::string kUnit3 =
    R"({"ok":true,"title":"Unit 3 test","className":"Chemistry","hasClass":true,"classId":"c1","dueDate":"2025-10-14",)"
    R"("type":"test","priority":"high","estMinutes":90})";

// Page state with two classes and three assignments. Identifiers are "i-" plus the title, which is
// where the "i-Essay" passed to attachTo comes from. The three items share class c1 and one due
// date, so a search that looked at class names would find three rows for "chem" and not one.
JSONObject withClasses() {
    JSONValue::Array classes;
    classes.push_back(JSONValue(JSONObject{{"id", "c1"}, {"name", "Chemistry"}, {"color", "#ff0000"}}));
    classes.push_back(JSONValue(JSONObject{{"id", "c2"}, {"name", "History"}, {"color", "#00ff00"}}));
    JSONValue::Array items;
    for (const char* title : {"Chemistry lab", "Essay", "Unit test"})
        items.push_back(JSONValue(JSONObject{
            {"id", std::string("i-") + title}, {"title", title}, {"dueDate", "2025-10-14"}, {"classId", "c1"}}));
    return testsupport::plannerSnapshot(
        {}, JSONObject{{"classes", JSONValue(std::move(classes))}, {"items", JSONValue(std::move(items))}});
}

// Member order matters: the log is built on the loop and the page on both, so the loop must come
// first and be destroyed last. The virtual clock moves only when a test advances it, which makes
// waits of many seconds instant and exact to the millisecond.
struct FormFixture {
    MainLoop loop{MainLoop::Clock::virtualTime};
    testsupport::CallLog log{loop};
    testsupport::FakePlannerPage page{loop, log, testsupport::zone("America/New_York")};
    PosixFileProbe files;
    const FileProbe* probe = &files;
    testsupport::TemporaryFolder folder;
    int closes = 0;
    testsupport::SteppedClock clock;

    FormFixture(bool ready = true) {
        if (ready) page.ready(withClasses());
        // Drops what starting the page has logged, so that a test's first look holds only what its
        // form did.
        log.take();
    }
    // Returns a form that has already been told it appeared. The close callback captures this
    // fixture, so the fixture must outlive the form; tests get that by declaring the form second.
    // The inbox path given here is the "Inbox" folder that tests fill by hand, and the two must
    // agree for delivered copies to be removed.
    std::shared_ptr<QuickAddForm> make(std::string text = "", std::vector<PendingAttachment> attachments = {},
                                       std::optional<QuickAddHint> hint = std::nullopt, bool existing = false) {
        auto form = QuickAddForm::make(
            {page.web, files, folder.path() / "Inbox", *kYork, kEnglish, clock},
            {std::move(text), std::move(attachments), existing, hint, [this] { log.add("close"), ++closes; }, nullptr});
        form->appeared();
        return form;
    }
    testsupport::FakeWebView& view() { return *page.view; }
    // The page calls since the last look, as "name {arguments}", the script shortened to its
    // function.
    std::vector<std::string> calls() {
        std::vector<std::string> out;
        for (const std::string& line : log.take()) {
            const auto at = line.find(" web.call ");
            if (at == std::string::npos) {
                if (line.find(" close") != std::string::npos) out.push_back(line);
                continue;
            }
            std::string body = line.substr(at + 10);
            // The script's own text contains " {" too, so the search runs from the end, where the
            // arguments stand. It relies on the arguments being written without a space before a
            // brace: a typed text containing " {" would be cut in the wrong place.
            const std::string args = body.substr(body.rfind(" {") + 1);
            std::string name = "?";
            // There is no break, so the last name in the list that occurs in the script wins. A
            // script with none of them shows as "?".
            for (const char* known :
                 {"__plannerQuickAdd", "__plannerAttachFile", "__plannerAttachLink", "quickAddParse"})
                if (body.find(known) != std::string::npos) name = known;
            out.push_back(line.substr(0, at) + " " + name + " " + args);
        }
        return out;
    }
    // Writes a real file of that many 'x' bytes, so the expected base64 can be worked out by hand:
    // four bytes give "eHh4eA==". Size 0 gives an empty file, which the form refuses. Without a
    // folder the file lies outside the inbox.
    PendingAttachment file(const std::string& name, std::size_t size, const std::filesystem::path& in = {}) {
        const auto dir = in.empty() ? folder.path() : in;
        std::filesystem::create_directories(dir);
        std::ofstream(dir / name, std::ios::binary) << std::string(size, 'x');
        return {PendingAttachment::File{dir / name}};
    }
};

PendingAttachment link(std::string url, std::string label = "") {
    return {PendingAttachment::Link{std::move(url), std::move(label)}};
}

TEST(QuickAddForm, ParseBodyIsTheThirteenLinesExactly) {
    const char* lines[] = {
        "const canPick = typeof qaApplyClassPick === 'function' && typeof _qaClassPick !== 'undefined';",
        "let p;",
        "if (canPick) {",
        "  const before = _qaClassPick;",
        "  _qaClassPick = pick || null;",
        "  try { p = qaApplyClassPick(quickAddParse(raw), raw); } finally { _qaClassPick = before; }",
        "} else p = quickAddParse(raw);",
        "const c = p && p.classId ? cls(p.classId) : null;",
        "return JSON.stringify(Object.assign({}, p, {",
        "  className: p.className || (c ? c.name : ''), hasClass: !!(p && p.classId),",
        "  repeatLabel: p && p.repeat && typeof qaRepeatLabel === 'function' ? qaRepeatLabel(p.repeat) : null,",
        "  linkCount: p && p.links ? p.links.length : 0,",
        "}));"};
    std::string joined;
    // The newline goes in front of each line but the first, so the expected text has none at its
    // end.
    for (const char* line : lines) joined += (joined.empty() ? "" : "\n") + std::string(line);
    EXPECT_EQ(QuickAddScripts::kParse, joined);
    EXPECT_EQ(std::strlen(QuickAddScripts::kParse), 628U);
}

TEST(QuickAddForm, ParsesAsTypedAndTheLastArrivalWins) {
    FormFixture f;
    auto form = f.make("Unit 3 test");
    // Queued after make() and still in time, since the parse is sent only when the loop runs.
    f.view().answers.push_back(parsed(kUnit3));
    f.loop.runUntilIdle();
    const auto first = f.log.take();
    ASSERT_EQ(first.size(), 1U);
    EXPECT_EQ(first[0], "@0 web.call " + std::string(QuickAddScripts::kParse) + R"( {"raw":"Unit 3 test","pick":""})");
    ASSERT_TRUE(form->preview());
    EXPECT_EQ(form->preview()->title, std::optional<decoding::Text>("Unit 3 test"));
    EXPECT_EQ(form->view().readback->title, "Unit 3 test");

    // Two keystrokes whose answers come back in the other order: the later arrival stays.
    f.view().callTime = MainLoop::Duration(300);
    form->setText("Unit 3 test #h");
    f.loop.runUntilIdle();
    f.view().callTime = MainLoop::Duration(100);
    form->setText("Unit 3 test #hi");
    f.loop.runUntilIdle();
    f.view().answers = {parsed(R"({"ok":true,"title":"second"})"), parsed(R"({"ok":true,"title":"first"})")};
    f.loop.advance(MainLoop::Duration(300));
    EXPECT_EQ(form->preview()->title, std::optional<decoding::Text>("first"));

    // Answers that are not a preview leave none.
    for (WebView::Result bad :
         {thrown(), answer(JSONValue(5)), parsed("{}"), parsed(std::string(3, '{')), WebView::Result{}}) {
        f.view().callTime = MainLoop::Duration(0);
        f.view().answers.push_back(bad);
        // The text grows on each round so that there is a change to parse.
        form->setText(form->text() + "x");
        f.loop.runUntilIdle();
        EXPECT_FALSE(form->preview());
    }
}

TEST(QuickAddForm, WaitsForTheReadyPageAndParsesThenAndOnPicks) {
    FormFixture f(false);
    // The page has begun to load but has neither finished nor posted its state, so the form must
    // hold its parse back and show the sign-in text in the meantime.
    f.page.start();
    auto form = f.make("Essay");
    f.loop.runUntilIdle();
    EXPECT_TRUE(f.calls().empty());
    EXPECT_EQ(form->view().status->text, QuickAddForm::kSignIn);
    f.page.finishLoad();
    f.page.post(withClasses());
    // The state and the sign-in are told by the panel; here the form hears it directly.
    form->pageChanged();
    f.loop.runUntilIdle();
    EXPECT_EQ(f.calls(), (std::vector<std::string>{"@0 quickAddParse {\"raw\":\"Essay\",\"pick\":\"\"}"}));
    form->pickClass("c2");
    form->pickClass("c2");  // already picked: nothing more
    f.loop.runUntilIdle();
    EXPECT_EQ(f.calls(), (std::vector<std::string>{"@0 quickAddParse {\"raw\":\"Essay\",\"pick\":\"c2\"}"}));
    form->setText("  ");  // blank: the pick goes, the blank line is still parsed
    f.loop.runUntilIdle();
    EXPECT_FALSE(form->pickedClassId());
    EXPECT_EQ(f.calls(), (std::vector<std::string>{"@0 quickAddParse {\"raw\":\"  \",\"pick\":\"\"}"}));
}

TEST(QuickAddForm, ExamplesTurnOnlyWhileTheFieldIsEmpty) {
    FormFixture f;
    auto form = f.make();
    EXPECT_EQ(form->tipText(), "Try \u201cLab report Friday Chemistry 45m\u201d");
    // One turn lasts 3,500 ms, so this shows the second example. The next step lets the time of
    // two turns pass with a single space in the field, and the example stands still: a space
    // counts as text here, although add() treats such a line as blank.
    f.loop.advance(MainLoop::Duration(3'500));
    EXPECT_EQ(form->view().placeholder, "Try \u201cUnit 3 test 10/14 #high\u201d");
    form->setText(" ");
    f.loop.advance(MainLoop::Duration(7'000));
    EXPECT_EQ(form->tipText(), "Try \u201cUnit 3 test 10/14 #high\u201d");
    form->setText("");
    f.loop.advance(MainLoop::Duration(5 * 3'500));
    EXPECT_EQ(form->tipText(), "Try \u201cLab report Friday Chemistry 45m\u201d");  // the sixth turn comes round
}

TEST(QuickAddForm, ReadbackChipsAndClassMenu) {
    FormFixture f;
    auto form = f.make();
    // Goes straight from JSON to the readback without a page call. The class menu still depends on
    // the state the page last posted, which is why the last check posts one without classes.
    const auto readback = [&](const std::string& json) { return form->readback(*QuickAddPreview::decode(json)); };
    const auto all = readback(
        R"({"ok":true,"title":"Lab","className":"","classSource":"history","dueDate":"2025-10-14T15:00","hasDate":false,)"
        R"("type":"test","priority":"high","effort":"\u00dfhard","estMinutes":61,"repeatLabel":"every week","linkCount":2})");
    EXPECT_EQ(all.title, "Lab");
    ASSERT_TRUE(all.classMenu);
    EXPECT_EQ(all.classMenu->label, "Pick a class");
    EXPECT_EQ(all.classMenu->note, "  guessed");
    EXPECT_EQ(all.classMenu->items.size(), 2U);
    const std::vector<QuickAddView::Chip> chips{{"calendar", "Tue, Oct 14, 3:00\u202fPM", "no day written"},
                                                {"tag", "Test", std::nullopt},
                                                {"flag", "High priority", std::nullopt},
                                                {"gauge.with.dots.needle.33percent", "SShard", std::nullopt},
                                                {"clock", "1h 1m", std::nullopt},
                                                {"repeat", "Every week", std::nullopt},
                                                {"link", "2 links", std::nullopt}};
    EXPECT_EQ(all.chips, chips);
    // The quiet values: a typed class carries no note, type "assignment" and priority "none" give
    // no chip, and one link is written in the singular. The missing hasDate is not read as false,
    // since the date's note is "next class" alone.
    const auto plain =
        readback(R"({"ok":true,"className":"Chemistry","classSource":"typed","dueDate":"2025-10-14","nextClass":true,)"
                 R"("type":"assignment","priority":"none","linkCount":1})");
    EXPECT_EQ(plain.classMenu->label, "Chemistry");
    EXPECT_FALSE(plain.classMenu->note);
    EXPECT_EQ(plain.chips, (std::vector<QuickAddView::Chip>{{"calendar", "Tue, Oct 14", "next class"},
                                                            {"link", "1 link", std::nullopt}}));
    EXPECT_TRUE(readback(R"({"ok":true,"linkCount":0})").chips.empty());
    f.page.post(testsupport::plannerSnapshot());  // no classes: no class element at all
    EXPECT_FALSE(readback(R"({"ok":true,"className":"Chemistry"})").classMenu);
}

// Walks one form through the precedence of its messages: a parse error covers the hint, an emptied
// line brings the hint back even though its parse failed too, and an unreachable page covers the
// hint in turn.
TEST(QuickAddForm, StatusInItsOrder) {
    {
        FormFixture f;
        auto form = f.make("", {}, QuickAddHint::needsAccessibility);
        f.loop.runUntilIdle();
        auto status = form->status();
        ASSERT_TRUE(status);
        EXPECT_EQ(status->kind, Kind::hint);
        EXPECT_TRUE(status->openSettings);
        f.view().answers.push_back(parsed(R"({"ok":false,"error":"Type a title"})"));
        form->setText("#");
        f.loop.runUntilIdle();
        EXPECT_EQ(form->status(), (QuickAddView::Status{Kind::parseError, "Type a title", std::nullopt}));
        f.view().answers.push_back(parsed(R"({"ok":false})"));
        form->setText("");  // a failed parse beside a blank line shows the hint again
        f.loop.runUntilIdle();
        EXPECT_EQ(form->status()->kind, Kind::hint);
        f.page.web.state.set(LoadState{LoadState::Kind::offline, "offline"});
        EXPECT_EQ(form->status(), (QuickAddView::Status{Kind::unreachable, kUnreachableSentence, std::nullopt}));
        form->add();  // blank: nothing
        f.loop.runUntilIdle();
        EXPECT_FALSE(form->failure());
    }
    FormFixture g;
    auto other = g.make("x", {g.file("big.pdf", 0)});
    other->add();
    // Read without running the loop: an attachment's problem is found within add() itself, before
    // anything could be sent.
    EXPECT_EQ(other->status(),
              (QuickAddView::Status{Kind::failure, "big.pdf is empty.", "exclamationmark.triangle.fill", false, 1}));
    EXPECT_EQ(other->view().header->problem, "big.pdf is empty.");
}

// Every press refused for an attachment's problem says so below, afresh each time (a second
// Return that changed nothing would seem dead), in either mode; the header keeps its own note,
// and nothing reaches the page.
TEST(QuickAddForm, EveryPressRefusedForAProblemSaysItAgain) {
    for (const bool existing : {false, true}) {
        SCOPED_TRACE(existing ? "add to existing" : "new assignment");
        FormFixture f;
        auto form = f.make("Notes", {f.file("notes.docx", 10)}, std::nullopt, existing);
        f.loop.runUntilIdle();
        // Throws away what opening the form has sent, so the final check covers the presses alone.
        f.calls();
        const std::string problem = "notes.docx isn\u2019t a PDF or an image. Add anything else as a link.";
        std::optional<QuickAddView::Status> before;
        for (int press = 1; press <= 3; ++press) {
            if (existing)
                form->attachTo("i-Essay", "Essay");
            else
                form->add();
            f.loop.runUntilIdle();
            const QuickAddView drawn = form->view();
            ASSERT_TRUE(drawn.header);
            EXPECT_EQ(drawn.header->problem, problem);
            ASSERT_TRUE(drawn.status) << press;
            EXPECT_EQ(drawn.status->kind, Kind::failure);
            EXPECT_EQ(drawn.status->text, problem);
            // Kind and text are the same on each press, so the difference has to come from another
            // member of the status; StatusInItsOrder expects 1 in the last one after a single
            // press. On the first round there is nothing to compare with, so that check passes by
            // itself.
            EXPECT_NE(drawn.status, before) << "press " << press << " showed nothing new";
            before = drawn.status;
        }
        EXPECT_TRUE(f.calls().empty());
    }
}

TEST(QuickAddForm, ReturnBeforeTheFirstAnswerParsesThenAddsWithTheLink) {
    FormFixture f;
    auto form = f.make("Unit 3 test", {link("https://example.org/a", "Notes")});
    form->add();  // before the form's own parse has answered
    // Four answers for four calls: the form's own parse, the parse that add() asks for because no
    // preview has arrived yet, the add, which answers with the new identifier, and the link, where
    // null means that the page took it.
    f.view().answers = {parsed(kUnit3), parsed(kUnit3), answer(JSONValue("new-1")), answer(JSONValue())};
    f.loop.runUntilIdle();
    EXPECT_EQ(f.calls(),
              (std::vector<std::string>{
                  R"(@0 quickAddParse {"raw":"Unit 3 test","pick":""})",
                  R"(@0 quickAddParse {"raw":"Unit 3 test","pick":""})",
                  R"(@0 __plannerQuickAdd {"raw":"Unit 3 test","pick":""})",
                  R"(@0 __plannerAttachLink {"id":"new-1","url":"https://example.org/a","label":"Notes"})"}));
    EXPECT_EQ(form->done(),
              "Added Unit 3 test \u00b7 to Chemistry \u00b7 Oct 14 \u00b7 test \u00b7 high priority \u00b7 1h 30m with "
              "Notes");
    EXPECT_EQ(form->view().status->kind, Kind::done);
    EXPECT_EQ(form->text(), "");
    // The done message stands for 1,300 ms, then the form closes. Stopping at 1,299 and moving by
    // 1 pins the limit from both sides and shows that it closes once.
    f.loop.advance(MainLoop::Duration(1'299));
    EXPECT_EQ(f.closes, 0);
    f.loop.advance(MainLoop::Duration(1));
    EXPECT_EQ(f.closes, 1);
    EXPECT_FALSE(form->done());
}

// Offline, Return waits for the page as the page's other calls do, however often it is pressed:
// the line is added once when the page is back within the wait, and the form says so otherwise.
TEST(QuickAddForm, ReturnWhileOfflineAddsOnceThePageIsBackOrSaysItCouldNot) {
    for (const bool back : {true, false}) {
        SCOPED_TRACE(back ? "back" : "never back");
        FormFixture f(false);
        f.page.start();
        f.view().loadEvent(WebView::LoadEvent::failed, {WebView::LoadFailure::Domain::other, false, "no route"});
        f.loop.runUntilIdle();
        auto form = f.make("Unit 3 test");
        form->add();
        // Two presses, at 0 and 3,000 ms, and the page is still away at 5,000 ms. Both waits must
        // end in a single add.
        f.loop.advance(MainLoop::Duration(3'000));
        form->add();
        f.loop.advance(MainLoop::Duration(2'000));
        EXPECT_TRUE(f.calls().empty());
        EXPECT_EQ(form->view().status->text, kUnreachableSentence);
        if (!back) {
            // This brings the clock to 25,000 ms, past the wait of either press. The failure then
            // replaces the unreachable text, and nothing was sent late.
            f.loop.advance(MainLoop::Duration(20'000));
            EXPECT_TRUE(f.calls().empty());
            EXPECT_EQ(form->view().status, (QuickAddView::Status{Kind::failure, QuickAddForm::kNotReached,
                                                                 "exclamationmark.triangle.fill"}));
            continue;
        }
        // The offline screen's reload: still unreached while it loads.
        f.page.web.state.set(LoadState{LoadState::Kind::loading, ""});
        form->pageChanged();
        EXPECT_EQ(form->view().status->text, kUnreachableSentence);
        // Two parses may be taken before the add, the form's own and the one for the waiting
        // press. The short advance below stays under the 1,300 ms after which the done message
        // would go.
        f.view().answers = {parsed(kUnit3), parsed(kUnit3), answer(JSONValue("new-1"))};
        f.page.finishLoad();
        f.page.post(withClasses());
        form->pageChanged();
        f.loop.advance(MainLoop::Duration(200));
        std::size_t adds = 0;
        for (const std::string& call : f.calls()) adds += call.find("__plannerQuickAdd") != std::string::npos;
        EXPECT_EQ(adds, 1u);
        EXPECT_EQ(form->view().status->kind, Kind::done);
    }
}

TEST(QuickAddForm, AFileFromTheInboxAddedIsToldOnceAsDone) {
    FormFixture f;
    const auto shared = f.folder.path() / "Inbox" / "0F8FAD5B-D9CB-469F-A165-70867728950E";
    auto form = f.make("Unit 3 test", {f.file("Week 3 notes.pdf", 3, shared)});
    EXPECT_FALSE(form->view().header->problem);
    form->add();
    f.view().answers = {parsed(kUnit3), parsed(kUnit3), answer(JSONValue("new-1")), answer(JSONValue())};
    f.loop.runUntilIdle();
    ASSERT_FALSE(std::filesystem::exists(shared));  // the inbox copy went with the delivery
    // The file's header goes with it (no problem told of the copy gone, no mode left to pick),
    // and the emptied field shows its example.
    const QuickAddForm::View shown = form->view();
    EXPECT_FALSE(shown.header);
    EXPECT_EQ(shown.text, "");
    EXPECT_FALSE(shown.existing);
    ASSERT_TRUE(shown.status);
    EXPECT_EQ(shown.status->kind, Kind::done);
    EXPECT_TRUE(shown.status->text.ends_with(" with Week 3 notes.pdf")) << shown.status->text;
}

// A shared file's name, the text nobody typed, is selected so that typing replaces it; a text
// handed over or typed is not.
TEST(QuickAddForm, OnlyAGivenFilesNameIsShownSelected) {
    FormFixture f;
    const auto shared = f.folder.path() / "Inbox" / "0F8FAD5B-D9CB-469F-A165-70867728950E";
    const PendingAttachment notes = f.file("Week 3 notes.pdf", 3, shared);
    const struct {
        std::string text;
        std::vector<PendingAttachment> attachments;
        // The text is selected when it equals an attached file's name without its extension,
        // wherever that file stands in the list. A link's label with the same words does not
        // count, nor does an empty text.
        bool selected;
    } cases[] = {
        {"Week 3 notes", {notes}, true},
        {"Week 3 notes", {link("https://example.org/a"), notes}, true},
        {"Week 3 notes.pdf", {notes}, false},  // the name as a student might type it
        {"Unit 3 test", {notes}, false},       // a text shared with the file
        {"Week 3 notes", {link("https://example.org/a", "Week 3 notes")}, false},
        {"", {notes}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(f.make(c.text, c.attachments)->view().textSelected, c.selected);
    }
    auto form = f.make("Week 3 notes", {notes});
    form->setText("Essay");
    EXPECT_FALSE(form->view().textSelected);
    // The same words as at the start, so comparing text with file name alone would select it
    // again. The form must therefore remember that the text has been edited.
    form->setText("Week 3 notes");  // typed back: the student's own now, whose next key adds to it
    EXPECT_FALSE(form->view().textSelected);
}

TEST(QuickAddForm, NoClassOrNoIdentifierAddsNothing) {
    {
        FormFixture f;
        auto form = f.make("Essay");
        // The preview is current and says there is no class, so add() can refuse from it without
        // asking the page, and writes its own message into the preview's error.
        f.view().answers.push_back(parsed(R"({"ok":true,"title":"Essay","hasClass":false})"));
        f.loop.runUntilIdle();
        f.calls();
        form->add();
        f.loop.runUntilIdle();
        EXPECT_TRUE(f.calls().empty());
        EXPECT_EQ(form->preview()->error, std::optional<decoding::Text>("Add a class first"));
        EXPECT_EQ(form->status()->text, "Add a class first");
    }

    // An add counts only when it answers with a non-empty string. A number, an object, an empty
    // string and an exception each end in the same failure, with no identifier kept that a later
    // attachment could be sent to.
    for (WebView::Result bad :
         {answer(JSONValue(5)), answer(JSONValue(JSONObject{})), answer(JSONValue("")), thrown()}) {
        FormFixture g;
        auto other = g.make("Unit 3 test");
        // The first answer is used up by the opening parse. With that preview current, add() does
        // not parse again and meets the bad answer directly.
        g.view().answers = {parsed(kUnit3), bad};
        g.loop.runUntilIdle();
        other->add();
        g.loop.runUntilIdle();
        EXPECT_EQ(other->failure(), "Planner couldn\u2019t add that.");
        EXPECT_FALSE(other->createdId());
    }
}

TEST(QuickAddForm, AStalePreviewIsParsedAfresh) {
    FormFixture f;
    auto form = f.make("Essay");
    f.view().callTime = MainLoop::Duration(100);
    // Taken 100 ms in, this preview has no priority. "high priority" in the final text therefore
    // proves that the add used a fresh parse and not this one.
    f.view().answers = {parsed(R"({"ok":true,"title":"Essay","hasClass":true})")};
    f.loop.advance(MainLoop::Duration(100));
    form->setText("Essay #high");  // its parse is still out when Return comes
    form->add();
    f.view().answers = {parsed(R"({"ok":true,"title":"Essay","priority":"high","hasClass":true})"),
                        parsed(R"({"ok":true,"title":"Essay","priority":"high","hasClass":true})"),
                        answer(JSONValue("id"))};
    // Each call takes 100 ms, so the parse for the press and the add after it need 200 ms; 300
    // leaves room and stays short of the form's closing.
    f.loop.advance(MainLoop::Duration(300));
    EXPECT_EQ(form->done(), "Added Essay \u00b7 high priority");
}

TEST(QuickAddForm, ARetrySendsOnlyWhatThePageDidNotTake) {
    FormFixture f;
    auto form = f.make("Unit 3 test", {f.file("a.pdf", 3), f.file("b.pdf", 4)});
    // A string from the attach call is the page's reason for refusing, null means taken. So a.pdf
    // is delivered and b.pdf is not, while the assignment new-1 exists already.
    f.view().answers = {parsed(kUnit3), answer(JSONValue("new-1")), answer(JSONValue()),
                        answer(JSONValue("Too many files"))};
    f.loop.runUntilIdle();
    form->add();
    f.loop.runUntilIdle();
    EXPECT_EQ(form->failure(), std::string(kThere) + "b.pdf: Too many files Press Return to try again.");
    f.calls();
    form->add();
    f.view().answers = {answer(JSONValue())};
    f.loop.runUntilIdle();
    // The retry must keep the identifier and the list of delivered files. One call goes out, for
    // b.pdf under new-1; a second add would duplicate the assignment. The done text still counts
    // both files.
    EXPECT_EQ(
        f.calls(),
        (std::vector<std::string>{
            R"(@0 __plannerAttachFile {"id":"new-1","name":"b.pdf","type":"application/pdf","b64":"eHh4eA=="})"}));
    EXPECT_EQ(form->done(),
              "Added Unit 3 test \u00b7 to Chemistry \u00b7 Oct 14 \u00b7 test \u00b7 high priority \u00b7 1h 30m with "
              "2 files");
    EXPECT_FALSE(form->view().header);  // the files, and the mode picked for them, went with it
}

TEST(QuickAddForm, OneFailingAttachmentIsNamedByItsProblemAlone) {
    FormFixture f;
    auto form = f.make("Unit 3 test", {link("https://example.org/a")});
    f.view().answers = {parsed(kUnit3), answer(JSONValue("new-1")), thrown()};
    f.loop.runUntilIdle();
    form->add();
    f.loop.runUntilIdle();
    // With two attachments the reason is preceded by the name, as in "b.pdf: Too many files". A
    // single one needs no telling apart, so its problem stands alone.
    EXPECT_EQ(form->failure(), std::string(kThere) + "Planner couldn\u2019t add the link. Press Return to try again.");
}

TEST(QuickAddForm, ExistingAssignmentPickerAndAttach) {
    {
        FormFixture f;
        auto form = f.make("", {f.file("a.pdf", 3), f.file("b.png", 3)}, std::nullopt, true);
        auto view = form->view();
        EXPECT_TRUE(view.existing);
        EXPECT_EQ(view.header->icon, "doc.on.doc");
        EXPECT_EQ(view.header->name, "2 files");
        EXPECT_EQ(view.header->tooltip, (std::vector<std::string>{"a.pdf", "b.png"}));
        ASSERT_EQ(view.rows.size(), 3U);
        EXPECT_EQ(view.rows[0].className, "Chemistry");
        EXPECT_EQ(view.rows[0].bar, (Color{1, 0, 0, 1}));
        EXPECT_EQ(view.rows[0].due, "Tue, Oct 14");
        // Case is ignored and only titles are searched: "Chemistry lab" matches, while "Essay" and
        // "Unit test" do not, though they belong to the class Chemistry.
        form->setSearch("ChEm");
        EXPECT_EQ(form->view().rows.size(), 1U);
        form->setSearch("zzz");
        EXPECT_TRUE(form->view().nothingMatches);
        f.calls();
        form->attachTo("i-Essay", "Essay");
        f.view().answers = {answer(JSONValue()), answer(JSONValue())};
        f.loop.runUntilIdle();
        EXPECT_EQ(f.calls().size(), 2U);
        EXPECT_EQ(form->done(), "Added 2 files to Essay");
        f.loop.advance(MainLoop::Duration(1'300));
        EXPECT_EQ(f.closes, 1);
    }
    FormFixture g;
    // With nothing attached, choosing an assignment is neither a success nor a failure, and no
    // call is made.
    auto none = g.make("", {}, std::nullopt, true);
    none->attachTo("i-Essay", "Essay");
    g.loop.runUntilIdle();
    EXPECT_TRUE(g.calls().empty());
    EXPECT_FALSE(none->done() || none->failure());
}

// The folder that inboxFolder returns is deleted once its file is delivered, so a wrong yes would
// remove a user's own files. It answers only for a file directly inside a folder with an
// upper-case UUID name that lies directly in the inbox.
TEST(QuickAddForm, InboxFoldersGoOnlyWhenTheyAreTheShareProgramsAndDelivered) {
    FormFixture f;
    const auto inbox = f.folder.path() / "Inbox";
    const std::string uuid = "0F8FAD5B-D9CB-469F-A165-70867728950E";
    std::filesystem::create_directories(inbox / uuid);
    std::filesystem::create_directories(f.folder.path() / "Documents");
    std::filesystem::create_directories(f.folder.path() / "InboxOld" / uuid);
    using QF = QuickAddForm;
    // Compared in canonical form, because the temporary folder's own path may run through a
    // symbolic link. The file x.pdf need not exist for the answer.
    EXPECT_EQ(QF::inboxFolder(inbox / uuid / "x.pdf", inbox), std::filesystem::canonical(inbox / uuid));
    // The refusals cover paths that leave the inbox through "..", a sibling folder whose name
    // merely begins with "Inbox", which a plain prefix comparison would let through, and a file
    // lying in the inbox itself, where the folder to delete would be the whole inbox.
    EXPECT_FALSE(QF::inboxFolder(inbox / ".." / "Documents" / "x.pdf", inbox));
    EXPECT_FALSE(QF::inboxFolder(inbox / uuid / ".." / ".." / "Documents" / "x.pdf", inbox));
    EXPECT_FALSE(QF::inboxFolder(f.folder.path() / "InboxOld" / uuid / "x.pdf", inbox));
    EXPECT_FALSE(QF::inboxFolder(inbox / "x.pdf", inbox));
    std::filesystem::create_directories(inbox / "0f8fad5b-d9cb-469f-a165-70867728950e");
    EXPECT_FALSE(QF::inboxFolder(inbox / "0f8fad5b-d9cb-469f-a165-70867728950e" / "x.pdf", inbox));

    auto form = f.make("", {f.file("a.pdf", 3, inbox / uuid), f.file("d.pdf", 3, f.folder.path() / "Documents")},
                       std::nullopt, true);
    form->attachTo("i-Essay", "Essay");
    // The first file is taken and the second refused, so one folder goes and the other file stays.
    f.view().answers = {answer(JSONValue()), answer(JSONValue("No"))};
    f.loop.runUntilIdle();
    EXPECT_FALSE(std::filesystem::exists(inbox / uuid));
    EXPECT_TRUE(std::filesystem::exists(f.folder.path() / "Documents" / "d.pdf"));
    EXPECT_EQ(form->failure(), "d.pdf: No");
    // The delivered inbox file is gone; picking the same assignment again checks and sends d.pdf only.
    f.calls();
    form->attachTo("i-Essay", "Essay");
    f.view().answers = {answer(JSONValue())};
    f.loop.runUntilIdle();
    EXPECT_EQ(f.calls().size(), 1U);
    EXPECT_EQ(form->done(), "Added 2 files to Essay");
}

TEST(QuickAddForm, FileBytesGoAsNodesBase64) {
    if (!testsupport::haveNode()) GTEST_SKIP() << "node is absent";
    FormFixture f;
    // Exactly the limit, which is still accepted; one byte more would be refused.
    std::string bytes(PendingAttachment::kMaximumBytes, '\0');
    // 7919 is odd, so i * 7919 alone runs through the 256 byte values and then repeats. Adding i /
    // 251 shifts the pattern every 251 bytes, so a lost or swapped stretch in the encoding would
    // be noticed.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 7919 + i / 251) & 0xff);
    const auto path = f.folder.path() / "full.pdf";
    std::ofstream(path, std::ios::binary) << bytes;
    const auto expected = testsupport::runCommand(
        "node -e \"process.stdout.write(require('fs').readFileSync(process.argv[1]).toString('base64'))\" " +
        path.string());
    ASSERT_TRUE(expected);
    auto form = f.make("", {PendingAttachment{PendingAttachment::File{path}}}, std::nullopt, true);
    form->attachTo("i-Essay", "Essay");
    f.loop.runUntilIdle();
    const auto lines = f.log.take();
    // One line in all, so opening the form for an existing assignment with no text sends no parse.
    ASSERT_EQ(lines.size(), 1U);
    EXPECT_NE(lines[0].find("\"b64\":\"" + *expected + "\""), std::string::npos);
    EXPECT_EQ(form->done(), "Added full.pdf to Essay");
}

// Checked at 10 bytes, grown past the limit by the time it is read.
struct GrownProbe final : FileProbe {
    PosixFileProbe real;
    std::optional<Status> status(const std::filesystem::path&) const override { return Status{true, 10}; }
    bool isReadable(const std::filesystem::path& file) const override { return real.isReadable(file); }
    std::optional<std::string> readAtMost(const std::filesystem::path& file, std::size_t limit) const override {
        auto bytes = real.readAtMost(file, limit);
        if (bytes) {
            EXPECT_EQ(bytes->size(), PendingAttachment::kMaximumBytes + 1);  // never more
        }
        return bytes;
    }
};

TEST(QuickAddForm, AFileGrownAfterItsCheckIsReadToOneBytePastTheLimitAndRefused) {
    FormFixture f;
    GrownProbe grown;
    f.probe = &grown;
    const auto path = f.folder.path() / "grown.pdf";
    std::ofstream(path).close();
    // Sets the length without writing the contents out, leaving the file 4,096 bytes over the
    // limit.
    std::filesystem::resize_file(path, PendingAttachment::kMaximumBytes + 4096);
    auto form = f.make("", {PendingAttachment{PendingAttachment::File{path}}}, std::nullopt, true);
    form->attachTo("i-Essay", "Essay");
    f.loop.runUntilIdle();
    EXPECT_TRUE(f.calls().empty());
    EXPECT_EQ(form->failure(), "grown.pdf is over the 25 MB limit.");
}

}  // namespace
}  // namespace talvor
