#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>

#include "Morvane/JSON/JSONObject.h"
#include "Morvane/JSON/JSONParser.h"
#include "Morvane/JSON/JSONValue.h"

namespace morvane {
namespace {

// Two threads hold copies of one document: one reads its copy and drops it, then the other
// changes the document in place. Nothing but the copy count orders the read before the write
// (the flag is relaxed on purpose), which is what ThreadSanitizer checks here (scripts/tsan).
TEST(SharedCopies, AnInPlaceWriteAfterAnotherThreadDroppedItsCopy) {
    for (int round = 0; round < 50; ++round) {
        JSONValue document = JSONObject{{"n", 1}, {"list", JSONValue::Array{1, 2, 3}}};
        std::optional<JSONValue> copy = document;
        std::atomic<bool> dropped{false};
        double seen = 0;
        std::thread reader([&] {
            seen = *(*copy)["n"]->numberValue() + static_cast<double>((*copy)["list"]->arrayValue()->size());
            copy.reset();
            dropped.store(true, std::memory_order_relaxed);
        });
        while (!dropped.load(std::memory_order_relaxed)) std::this_thread::yield();
        document.mutableObject()->set("n", 2);
        document.mutableMember("list")->mutableArray()->push_back(4);
        reader.join();
        EXPECT_EQ(seen, 4);
        EXPECT_EQ(document.description(), R"({"n":2,"list":[1,2,3,4]})");
    }
}

// A copy kept on another thread never sees the writer's change: the first write clones.
TEST(SharedCopies, ACopyStillHeldElsewhereKeepsItsValue) {
    JSONValue document = JSONValue::Array{JSONObject{{"n", 1}}};
    const JSONValue kept = document;
    std::thread writer([&] { document.mutableArray()->front().mutableObject()->set("n", 2); });
    std::string text;
    std::thread reader([&] { text = kept.description(); });
    writer.join();
    reader.join();
    EXPECT_EQ(text, R"([{"n":1}])");
    EXPECT_EQ(document.description(), R"([{"n":2}])");
}

// Parsed objects with the same keys share them: two threads changing the keys of two such
// objects at once each get keys of their own.
TEST(SharedCopies, ObjectsWithTheSameKeysChangedOnTwoThreads) {
    for (int round = 0; round < 50; ++round) {
        JSONValue list = JSONParser::parse(R"([{"a":1,"b":2},{"a":1,"b":2}])");
        JSONObject first = *list.arrayValue()->front().objectValue();
        JSONObject second = *list.arrayValue()->back().objectValue();
        list = JSONValue();
        std::thread adder([&] { first.set("c", 3); });
        std::thread remover([&] { second.removeValue("a"); });
        adder.join();
        remover.join();
        EXPECT_EQ(JSONValue(first).description(), R"({"a":1,"b":2,"c":3})");
        EXPECT_EQ(JSONValue(second).description(), R"({"b":2})");
    }
}

}  // namespace
}  // namespace morvane
