/*
 * Checks the resource rows attached to an assignment, from stored JSON to the text shown beside a
 * link. Stored lists are first brought to one form by ensureRows, with ids drawn from a callback.
 * Typed addresses go through linkRow, whose default labels agree with what urlHost and driveLabel
 * give for the same addresses. The tables run one address per line and print it on failure, and a
 * recorded fixture compares urlHost with a real URL parser on a larger set.
 */
#include <gtest/gtest.h>

#include <string>

#include "Morvane/JSON/JSONParser.h"
#include "Morvane/Logic/AssignmentsLogic/ResourceRows.h"
#include "tests/support/fixtures/DocumentText.h"
#include "tests/support/fixtures/JSONPrinting.h"
#include "tests/support/fixtures/TestData.h"

using namespace morvane;
using namespace morvane::AssignmentsLogic;
using testsupport::json;

TEST(ResourceRows, StoredListsComeToNormalForm) {
    int issued = 0;
    // Ids are numbered in the order they are asked for, so the expected text shows which rows
    // needed one and in what order they were mended.
    const auto newId = [&issued] { return "n" + std::to_string(++issued); };
    EXPECT_EQ(ensureRows(std::nullopt, newId), (EnsuredRows{{}, false, false}));
    // An object with the key "0" is not taken for a list, whereas the empty list below is one that
    // needs no change.
    EXPECT_EQ(ensureRows(json(R"({"0":{"id":"a","kind":"link"}})"), newId), (EnsuredRows{{}, false, false}));
    EXPECT_EQ(ensureRows(json("[]"), newId), (EnsuredRows{{}, false, true}));

    // An id and a non-empty kind are enough for a row to be left alone: the numeric id 3 stays a
    // number, the extra size is kept and no missing name is filled in.
    const EnsuredRows kept = ensureRows(json(R"([{"id":"a","kind":"link"},{"id":3,"kind":"pdf","size":5}])"), newId);
    EXPECT_FALSE(kept.changed);
    EXPECT_EQ(JSONValue(kept.rows).description(), R"([{"id":"a","kind":"link"},{"id":3,"kind":"pdf","size":5}])");

    // Restarting the count makes the new ids begin at n1 whatever the calls above used up.
    issued = 0;
    // Eight items give eight rows, none dropped. A bare string, null, 0 and [1] become blank link
    // rows, and the string's text is not used as the address. A missing name comes from the
    // address, or is "Link" without one. Six rows lack an id and take n1 to n6, while 9 and "keep"
    // stay.
    const EnsuredRows mended = ensureRows(json(R"([
        "https://example.org/old",
        {"url":"https://drive.google.com/file/d/ABCDEFGHIJ12/view","addedAt":17},
        {"id":9,"name":"","url":"https://x.org"},
        {"kind":"pdf","name":"Notes"},
        null, 0, {"id":"keep","kind":""}, [1]])"),
                                          newId);
    EXPECT_TRUE(mended.changed);
    EXPECT_TRUE(mended.wasArray);
    EXPECT_EQ(JSONValue(mended.rows).description(),
              R"([{"id":"n1","kind":"link","name":"Link","url":"","addedAt":null},)"
              R"({"id":"n2","kind":"drive","name":"https://drive.google.com/file/d/ABCDEFGHIJ12/view",)"
              R"("url":"https://drive.google.com/file/d/ABCDEFGHIJ12/view","addedAt":17},)"
              R"({"id":9,"kind":"link","name":"https://x.org","url":"https://x.org","addedAt":null},)"
              R"({"id":"n3","kind":"pdf","name":"Notes","url":"","addedAt":null},)"
              R"({"id":"n4","kind":"link","name":"Link","url":"","addedAt":null},)"
              R"({"id":"n5","kind":"link","name":"Link","url":"","addedAt":null},)"
              R"({"id":"keep","kind":"link","name":"Link","url":"","addedAt":null},)"
              R"({"id":"n6","kind":"link","name":"Link","url":"","addedAt":null}])");
}

TEST(ResourceRows, TypedLinks) {
    // Must outlive the table below, which holds a pointer into its text.
    const std::string doc = "https://docs.google.com/document/d/1AbCdEfGhIjK/edit";
    struct Case {
        const char* raw;
        const char* label;
        const char* kind;
        LinkResult expected;
    };
    const Case cases[] = {
        {"  ", "Name", "link", LinkResult::empty()},
        {"example.org/page", "", "link", LinkResult::ok("https://example.org/page", "example.org")},
        {"HTTP://WWW.Example.org", " Mine ", "link", LinkResult::ok("HTTP://WWW.Example.org", "Mine")},
        {"http://", "", "link", LinkResult::ok("http://", "http://")},
        {"example.org", "Label", "drive", LinkResult::notDrive()},
        {" docs.google.com/document/d/1AbCdEfGhIjK/edit ", "", "drive", LinkResult::ok(doc, "Google Doc")},
        {doc.c_str(), "Essay", "drive", LinkResult::ok(doc, "Essay")},
    };
    for (const Case& c : cases) EXPECT_EQ(linkRow(c.raw, c.label, c.kind), c.expected) << c.raw;
}

TEST(ResourceRows, HostsOfAddresses) {
    struct Case {
        const char* address;
        const char* host;
    };
    const Case cases[] = {
        {"https://user:pw@www.example.org:8443/path?q#f", "example.org"},
        {"mailto:someone@example.org", ""},
        {"HTTP://EXAMPLE.ORG/", "example.org"},
        {"foo://Host.Example/x", "Host.Example"},
        {"foo://www.Host/x", "Host"},
        {"foo://WWW.Host/x", "WWW.Host"},
        {"https:\\\\example.org\\x", "example.org"},
        {"  https://ex\tam\nple.org  ", "example.org"},
        {"https://[::1]:80/", "[::1]"},
        {"https://ex%41mple.org/", "example.org"},
        {"https://a%2fb/", ""},
        {"https://a%zz/", ""},
        {"https://a b/", ""},
        {"https:///", ""},
        {"example.org", ""},
        {"1http://x", ""},
        {"ht^tp://x", ""},
        {"file:///etc/passwd", "etc"},
        {"https://@/", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(urlHost(c.address), c.host) << c.address;
    EXPECT_TRUE(isYouTubeURL("https://www.youtube.com/watch?v=x"));
    EXPECT_TRUE(isYouTubeURL("https://youtu.be/x"));
    EXPECT_TRUE(isYouTubeURL("https://music.youtube.com/x"));
    EXPECT_TRUE(isYouTubeURL("https://m.youtube.com/x"));
    // The name must end the host; merely starting with it is not enough. The bare name on the next
    // line has no scheme and is refused too.
    EXPECT_FALSE(isYouTubeURL("https://youtube.com.evil.org/x"));
    EXPECT_FALSE(isYouTubeURL("youtube.com"));
}

// An id needs at least ten characters here: 0123456789 is found and 012345678 is not. The label
// does not depend on finding an id, so example.org/document/x is still called a Google Doc. A form
// has no preview path of its own and uses the Drive file one.
TEST(ResourceRows, DriveLinks) {
    struct Case {
        const char* address;
        std::optional<std::string> id;
        std::optional<std::string> preview;
        const char* label;
    };
    const Case cases[] = {
        {"https://docs.google.com/document/d/1AbC-dE_fGh/edit", "1AbC-dE_fGh",
         "https://docs.google.com/document/d/1AbC-dE_fGh/preview", "Google Doc"},
        {"https://docs.google.com/spreadsheets/d/0123456789/x", "0123456789",
         "https://docs.google.com/spreadsheets/d/0123456789/preview", "Google Sheet"},
        {"https://docs.google.com/presentation/d/0123456789", "0123456789",
         "https://docs.google.com/presentation/d/0123456789/preview", "Google Slides"},
        {"https://docs.google.com/forms/d/0123456789/viewform", "0123456789",
         "https://drive.google.com/file/d/0123456789/preview", "Google Form"},
        {"https://drive.google.com/open?id=0123456789xyz", "0123456789xyz",
         "https://drive.google.com/file/d/0123456789xyz/preview", "Drive file"},
        {"https://drive.google.com/uc?export=download&id=0123456789", "0123456789",
         "https://drive.google.com/file/d/0123456789/preview", "Drive file"},
        {"https://drive.google.com/file/d/012345678/view", std::nullopt, std::nullopt, "Drive file"},
        {"https://DRIVE.google.com/file/d/0123456789/view", std::nullopt, std::nullopt, "Drive file"},
        {"https://example.org/document/x", std::nullopt, std::nullopt, "Google Doc"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(driveId(c.address), c.id) << c.address;
        EXPECT_EQ(drivePreviewURL(c.address), c.preview) << c.address;
        EXPECT_EQ(driveLabel(c.address), c.label) << c.address;
    }
    // The kind decides which field is read: size for a pdf, the Drive label for drive, the host
    // for a link. A size given as text, a video address or a value that is no object yields empty
    // text.
    EXPECT_EQ(resMeta(json(R"({"kind":"pdf","size":2048})")), "2 KB");
    EXPECT_EQ(resMeta(json(R"({"kind":"image","size":"2048"})")), "");
    EXPECT_EQ(resMeta(json(R"({"kind":"drive","url":"https://docs.google.com/forms/d/0123456789"})")), "Google Form");
    EXPECT_EQ(resMeta(json(R"({"kind":"link","url":"https://www.example.org/a"})")), "example.org");
    EXPECT_EQ(resMeta(json(R"({"kind":"video","url":"https://www.example.org/a"})")), "");
    EXPECT_EQ(resMeta(json("5")), "");
}

// Recorded from node: new URL(address).hostname without a leading "www.", over generated
// plain ASCII http(s) addresses.
TEST(ResourceRows, HostsMatchTheURLParserOnPlainAddresses) {
    const JSONValue cases = json(testsupport::readFile(testsupport::fixture("views/url_hosts.json")));
    // The array check comes first because the next lines dereference arrayValue(), and the size
    // check keeps a cut-down fixture from passing unnoticed.
    ASSERT_TRUE(cases.isArray());
    ASSERT_GT(cases.arrayValue()->size(), 250u);
    for (const JSONValue& c : *cases.arrayValue()) {
        EXPECT_EQ(urlHost(*c["address"]->stringValue()), *c["host"]->stringValue()) << c["address"]->description();
    }
}
