// The web-platform-tests URL data: http(s) addresses without a base from urltestdata.json
// (and every failure case of those schemes, which fail with any base too), and the host
// tests of toascii.json and IdnaTestV2.json through "https://" + input + "/x". The cases
// where this parser deliberately differs are listed, with the reason, in
// tests/fixtures/url/wpt-allowlist.json; nothing else may differ, and every listed case must.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>

#include "Morvane/JSON/JSONParser.h"
#include "Morvane/Logic/WebURL/WebURL.h"
#include "tests/support/fixtures/TestData.h"

using namespace morvane;

namespace {

using CaseKey = std::pair<std::string, std::string>;  // file, input

struct Allowlist {
    std::map<CaseKey, std::string> reasons;
    std::set<CaseKey> used;
};

Allowlist readAllowlist() {
    Allowlist allowlist;
    const JSONValue groups = JSONParser::parse(testsupport::readFile(testsupport::fixture("url/wpt-allowlist.json")));
    for (const JSONValue& group : *groups.arrayValue()) {
        for (const JSONValue& input : *group["inputs"]->arrayValue()) {
            allowlist.reasons[{*group["file"]->stringValue(), *input.stringValue()}] = *group["reason"]->stringValue();
        }
    }
    return allowlist;
}

JSONValue readTestdata(const std::string& file) {
    return JSONParser::parse(testsupport::readFile(testsupport::testdata("url/" + file)));
}

std::optional<WebURL::Parsed> parseExactCopy(std::string_view input) {
    // An exact-size copy lets the sanitizer catch a read one byte past the end.
    const std::unique_ptr<char[]> buffer(new char[input.size()]);
    std::copy(input.begin(), input.end(), buffer.get());
    return WebURL::parse(std::string_view(buffer.get(), input.size()));
}

// The scheme of an input as the parser will see it, lower-cased, or empty.
std::string schemeOf(std::string_view input) {
    std::string scheme;
    std::size_t i = 0;
    while (i < input.size() && static_cast<unsigned char>(input[i]) <= 0x20) ++i;
    for (; i < input.size() && input[i] != ':'; ++i) {
        if (input[i] == '\t' || input[i] == '\n' || input[i] == '\r') continue;
        scheme += static_cast<char>(std::tolower(static_cast<unsigned char>(input[i])));
    }
    return i < input.size() ? scheme : std::string();
}

std::string describe(const std::optional<WebURL::Parsed>& url) {
    return url ? url->href() : "failure";
}

// Checks one case; a difference is allowed only when the allowlist names it.
void check(Allowlist& allowlist, const std::string& file, const std::string& input,
           const std::optional<WebURL::Parsed>& url, const JSONValue* expected) {
    bool same = !url && !expected;
    if (url && expected) {
        const JSONValue& e = *expected;
        std::string pathname;
        for (const auto& segment : url->path) pathname += "/" + segment;
        same = url->href() == *e["href"]->stringValue() && url->protocol() == *e["protocol"]->stringValue() &&
               url->username == *e["username"]->stringValue() && url->password == *e["password"]->stringValue() &&
               url->hostname() == *e["hostname"]->stringValue() && url->portString() == *e["port"]->stringValue() &&
               pathname == *e["pathname"]->stringValue() &&
               (url->query && !url->query->empty() ? "?" + *url->query : "") == *e["search"]->stringValue() &&
               (url->fragment && !url->fragment->empty() ? "#" + *url->fragment : "") == *e["hash"]->stringValue();
    }
    const CaseKey key{file, input};
    if (same) return;
    if (allowlist.reasons.contains(key)) {
        allowlist.used.insert(key);
        return;
    }
    ADD_FAILURE() << file << ": " << input << "\n  got " << describe(url) << "\n  want "
                  << (expected ? *(*expected)["href"]->stringValue() : "failure");
}

// The host tests give only the host; the rest of each expected record follows from it.
JSONValue hostRecord(const std::string& host) {
    JSONObject record;
    record.set("href", "https://" + host + "/x");
    record.set("protocol", "https:");
    record.set("username", "");
    record.set("password", "");
    record.set("hostname", host);
    record.set("port", "");
    record.set("pathname", "/x");
    record.set("search", "");
    record.set("hash", "");
    return record;
}

}  // namespace

TEST(WebURLConformance, WebPlatformTests) {
    Allowlist allowlist = readAllowlist();
    std::size_t checked = 0;

    const JSONValue urlTests = readTestdata("urltestdata.json");
    for (const JSONValue& c : *urlTests.arrayValue()) {
        if (!c.isObject()) continue;  // comment lines
        const std::string& input = *c["input"]->stringValue();
        const std::string scheme = schemeOf(input);
        if (scheme != "http" && scheme != "https") continue;
        const bool failure = c["failure"] && *c["failure"]->boolValue();
        if (!failure && !c["base"]->isNull()) continue;
        SCOPED_TRACE(c.description());
        check(allowlist, "urltestdata.json", input, parseExactCopy(input), failure ? nullptr : &c);
        ++checked;
    }

    for (const std::string file : {"toascii.json", "IdnaTestV2.json"}) {
        const JSONValue hostTests = readTestdata(file);
        for (const JSONValue& c : *hostTests.arrayValue()) {
            if (!c.isObject()) continue;
            const std::string& input = *c["input"]->stringValue();
            if (input.empty()) continue;  // "https:///x" would read "x" as the host
            SCOPED_TRACE(c.description());
            const JSONValue& output = *c["output"];
            const JSONValue expected = output.isNull() ? JSONValue() : hostRecord(*output.stringValue());
            check(allowlist, file, input, parseExactCopy("https://" + input + "/x"),
                  output.isNull() ? nullptr : &expected);
            ++checked;
        }
    }

    EXPECT_GT(checked, 3000u);
    for (const auto& [key, reason] : allowlist.reasons) {
        EXPECT_TRUE(allowlist.used.contains(key)) << key.first << ": listed but passes or is absent: " << key.second;
    }
}
