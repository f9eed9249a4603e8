// The demo's document path (read a file, show it) on planner documents of every odd shape: a
// valid document, however sparse or oddly typed, is shown (status 0, nothing on standard
// error); the program never dies on one.
#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "Morvane/JSON/JSONParser.h"
#include "Morvane/JSON/JSONValue.h"
#include "Morvane/JSON/JSONWriter.h"
#include "examples/Demo.h"
#include "tests/support/fixtures/TemporaryFolder.h"

using namespace morvane;

namespace {

// What one run left behind: the status it returned and the text it wrote to each of the two
// streams.
struct DemoRun {
    int status;
    std::string out;
    std::string err;
};

// The program on one document file, its output caught.
DemoRun runOn(const std::string& text, const testsupport::TemporaryFolder& folder) {
    const std::string path = (folder.path() / "document.json").string();
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the program opens the file. Binary mode keeps the bytes as they are. Each run in the same
    // folder overwrites the file of the last.
    std::ofstream(path, std::ios::binary) << text;
    std::ostringstream out;
    std::ostringstream err;
    // rdbuf() installs the new buffer and returns the old one. The new buffers are locals, so the
    // old ones must be back before this function ends, or std::cout and std::cerr would point to
    // destroyed buffers. That is why an exception is caught, the streams restored and the
    // exception passed on.
    std::streambuf* const oldOut = std::cout.rdbuf(out.rdbuf());
    std::streambuf* const oldErr = std::cerr.rdbuf(err.rdbuf());
    int status = -1;
    try {
        status = demo::runDemo({"talvor-demo", path});
    } catch (...) {
        std::cout.rdbuf(oldOut);
        std::cerr.rdbuf(oldErr);
        throw;
    }
    std::cout.rdbuf(oldOut);
    std::cerr.rdbuf(oldErr);
    return {status, out.str(), err.str()};
}

// A document with every member the planner keeps, each with a record or two.
constexpr const char* kFullDocument = R"({
  "classes": [{"id": "c1", "name": "Biology", "color": "#22C55E", "icon": "flask", "teacher": "Ms Ray",
               "meetings": [{"day": 1, "start": "09:00", "end": "09:50"}]},
              {"id": "c2", "name": "History"}],
  "assignments": [
    {"id": "a1", "title": "Lab report", "classId": "c1", "type": "homework", "priority": "high",
     "dueDate": "2030-03-04T23:59", "estMinutes": 90, "recurrence": "none", "resources": [{"id": "r1", "kind": "link",
     "name": "Rubric", "url": "https://example.org"}], "studySessions": [{"id": "s1", "dueDate": "2030-03-03",
     "estMinutes": 30, "done": true}], "progress": {"done": 20}},
    {"id": "a2", "title": "Quiz", "classId": "c2", "type": "quiz", "dueDate": "2030-03-05", "completed": true,
     "completedAt": "2030-03-05T10:00:00.000Z"},
    {"id": "r1", "title": "Reading log", "classId": "c2", "recurrence": "weekly", "dueDate": "2030-03-01T15:00",
     "recurrenceEnd": "2030-04-01", "reminderDays": [1, 2]},
    {"id": "r1-1", "title": "Reading log", "classId": "c2", "parentId": "r1", "dueDate": "2030-03-08T15:00"}],
  "reminders": [{"id": "m1", "assignmentId": "a1", "at": "2030-03-03T09:00", "title": "Lab report"}],
  "grades": {"c1": {"overall": 93.4, "courseType": "honors", "credits": 1}, "c2": {"overall": "79.5"}},
  "notes": {"c1": {"text": "enzymes"}},
  "archived": [{"id": "c9", "name": "Old class"}],
  "quickLinks": [{"id": "q1", "name": "School", "url": "https://example.org"}],
  "timerPresets": [{"id": "p1", "name": "Pomodoro", "focus": 25, "break": 5}],
  "settings": {"theme": "dark", "weekStart": 1, "dailyCap": 120, "dash": {"hidden": ["overdue"]},
               "studyWindows": [[{"start": "16:00", "end": "18:00"}], [], [], [], [], [], []],
               "gpa": {"mode": "weighted", "scale": 4}},
  "plan": {"days": {"2030-03-03": [{"id": "b1", "assignmentId": "a1", "start": 960, "minutes": 30}]}},
  "commitments": [{"id": "k1", "title": "Practice", "day": 2, "start": "17:00", "end": "18:30"}],
  "calFeeds": [{"id": "f1", "url": "https://example.org/a.ics"}],
  "calEvents": [{"id": "e1", "feedId": "f1", "title": "Lab", "start": "2030-03-04T09:00", "end": "2030-03-04T10:00",
                 "allDay": false}],
  "activity": [{"at": "2030-03-01T10:00:00.000Z", "kind": "completed", "id": "a2"}],
  "pushSubscriptions": [],
  "focus": {"days": {"2030-03-01": {"total": 50, "byClass": {"c1": 50}}}, "streak": {"count": 3, "lastDate": "2030-03-01"}},
  "trash": [{"id": "t1", "deletedAt": 1900000000000, "items": [{"id": "a9", "title": "Gone", "classId": "c1"}]}]
})";

// Values of every kind, for a member that should have held something else.
const std::vector<std::string> kOddValues = {"null",     "true",      "0",  "-1",       "1e308", "\"\"",
                                             "\"text\"", "\"12:00\"", "[]", "[1,null]", "{}",    "{\"x\":{}}"};

// The full document changed at random: members dropped or given odd values, at the top and in
// the records of each list, and lists emptied or given odd elements.
std::string mutated(std::mt19937& random) {
    // Parsed anew at each call, so changes do not pile up from one document to the next.
    JSONValue document = JSONParser::parse(kFullDocument);
    // True in about percent of 100 calls. The remainder is taken from the generator directly, so
    // the outcome depends on nothing but its sequence.
    const auto chance = [&random](int percent) { return static_cast<int>(random() % 100) < percent; };
    const auto oddValue = [&] { return JSONParser::parse(kOddValues[random() % kOddValues.size()]); };
    // Picks each member with the given chance, then drops it or replaces it, half and half. At 25
    // percent, about one member in eight goes missing and one in eight holds an odd value.
    const auto mutateObject = [&](JSONObject& object, int percent) {
        for (const std::string& key : object.keys()) {
            if (!chance(percent)) continue;
            if (chance(50)) {
                (void)object.removeValue(key);
            } else {
                object.set(key, oddValue());
            }
        }
    };
    // The full document is an object, so the pointer is not null.
    JSONObject& top = *document.mutableObject();
    for (const std::string& key : top.keys()) {
        // No key is removed from the top during this loop, so each one taken from keys() still has
        // a value here.
        JSONValue& member = *top.mutableValue(key);
        if (JSONValue::Array* list = member.mutableArray()) {
            // An emptied list skips the loop over its elements but can still gain an odd element
            // below, which makes a list of that one value.
            if (chance(15)) list->clear();
            for (JSONValue& element : *list) {
                // One element in ten is replaced as a whole. The others, if they are objects, have
                // their members changed, so many records stay recognisable but incomplete.
                if (chance(10)) {
                    element = oddValue();
                } else if (JSONObject* record = element.mutableObject()) {
                    mutateObject(*record, 25);
                }
            }
            if (chance(10)) list->push_back(oddValue());
        } else if (JSONObject* object = member.mutableObject()) {
            // For an object such as settings only its direct members change; what lies deeper goes
            // or stays with them.
            mutateObject(*object, 25);
        }
    }
    // The top comes last. Done first, it would take away or replace lists and objects before the
    // loop above could change what is in them.
    mutateObject(top, 20);
    std::string text;
    JSONWriter::write(document, text);
    return text;
}

TEST(DemoDocument, OddDocumentsAreShown) {
    struct Case {
        const char* name;
        const char* text;
    };
    // Each text is valid JSON; what is odd is a missing member, a value of another kind or an
    // unknown key. So status 0 is expected throughout, and a parse error would be a failure.
    const Case cases[] = {
        {"an empty object", "{}"},
        {"no classes", R"({"classes": [], "assignments": [{"id": "a1", "title": "Essay", "dueDate": "2030-01-01"}]})"},
        {"no assignments", R"({"classes": [{"id": "c1", "name": "Biology"}], "assignments": []})"},
        {"an assignment of a class that is gone",
         R"({"assignments": [{"id": "a1", "title": "x", "classId": "gone"}]})"},
        {"lists of other kinds", R"({"classes": {"c1": {}}, "assignments": "none", "grades": [1, 2], "settings": 5})"},
        {"records of other kinds", R"({"classes": [1, null, "c"], "assignments": [true, [], {"title": 5}]})"},
        {"members of other kinds", R"({"assignments": [{"id": 1, "title": null, "classId": {}, "dueDate": 20300101,
            "estMinutes": "lots", "completed": "yes", "recurrence": 7, "parentId": []}]})"},
        {"grades of other kinds", R"({"classes": [{"id": "c1"}], "grades": {"c1": "A", "c2": {"overall": {}}}})"},
        {"keys outside the planner's", R"({"unknown": [1], "__proto__": {}})"},
    };
    const testsupport::TemporaryFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DemoRun run = runOn(c.text, folder);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
        // The heading must be there even when no class is, which shows that the program got as far
        // as printing and did not just return 0.
        EXPECT_NE(run.out.find("Classes in "), std::string::npos);
    }
}

TEST(DemoDocument, GeneratedDocumentsAreShown) {
    const testsupport::TemporaryFolder folder;
    // The seed is fixed and the sequence of std::mt19937 is laid down by the standard, so each run
    // of the test goes through the same hundred documents and a failure can be repeated.
    std::mt19937 random(20240611);
    for (int i = 0; i < 100; ++i) {
        const std::string text = mutated(random);
        // A failure prints the whole document with it, which can then be copied into the cases of
        // the test above.
        SCOPED_TRACE(text);
        const DemoRun run = runOn(text, folder);
        // The output itself is not compared, since what can be shown differs with each document.
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
    }
}

}  // namespace
