// The cloud document's typed values on a semester's document (200 assignments, 1,500 feed
// events, a year of focus log; about 1 MB): encoding and writing the commit text, then
// parsing and decoding a fetched document, side by side with plain JSON writing and parsing
// of the same values. Sizes 1x, 2x and 4x show the cost is linear.
#include <benchmark/benchmark.h>

#include <initializer_list>
#include <string>
#include <string_view>

#include "Morvane/Cloud/FirestoreValue.h"
#include "Morvane/JSON/JSONParser.h"
#include "Morvane/JSON/JSONWriter.h"

namespace {

using morvane::JSONObject;
using morvane::JSONValue;

// Text joined with += only: g++ 12 misreads "literal" + std::string at -O3.
std::string joined(std::initializer_list<std::string_view> pieces) {
    // The pieces may view temporaries such as std::to_string(i): those live until the full
    // expression ends, and by then their characters have been copied into out.
    std::string out;
    for (std::string_view piece : pieces) out += piece;
    return out;
}

// A planner document of `scale` semesters' worth of records.
JSONValue semester(int scale) {
    JSONValue::Array assignments, events;
    JSONObject days;
    // Each loop bound grows with scale, so the number of records does too: scale 4 gives 800
    // assignments, 6,000 events and 1,460 days.
    for (int i = 0; i < 200 * scale; ++i) {
        // The fields vary by remainders of i, so every run builds the same records. The due day
        // stays two digits and within October: i = 17 gives 10 + 17 = 27, and i = 18 starts again
        // at 10.
        assignments.push_back(
            JSONObject{{"id", joined({"a", std::to_string(i)})},
                       {"title", joined({"Problem set ", std::to_string(i), " — chapter review"})},
                       {"classId", joined({"c", std::to_string(i % 7)})},
                       {"dueDate", joined({"2026-10-", std::to_string(10 + i % 18), "T23:59:00.000Z"})},
                       {"estMinutes", 45 + i % 90},
                       {"completed", i % 3 == 0},
                       {"priority", i % 2 ? "high" : "none"},
                       {"reminderDays", JSONValue::Array{1, 3}},
                       {"attachments", JSONValue::Array{}}});
    }
    for (int i = 0; i < 1500 * scale; ++i) {
        events.push_back(JSONObject{{"id", joined({"e", std::to_string(i)})},
                                    {"feedId", "f1"},
                                    {"title", joined({"Lecture ", std::to_string(i)})},
                                    {"start", "2026-09-01T09:00:00.000Z"},
                                    {"end", "2026-09-01T10:30:00.000Z"},
                                    {"allDay", false},
                                    {"rrule", "FREQ=WEEKLY;BYDAY=MO,WE"},
                                    {"exdates", JSONValue::Array{"2026-11-11T09:00:00.000Z"}}});
    }
    for (int d = 0; d < 365 * scale; ++d) {
        // Counting from 1000 keeps the keys distinct and equally long, where calendar dates would
        // repeat after a year: d = 0 gives "2026-1000", and the last day at scale 4, d = 1459,
        // gives "2026-2459". The "c1" values mix whole and fractional numbers: d = 2 gives 1, d =
        // 3 gives 1.5.
        days.set(joined({"2026-", std::to_string(1000 + d)}),
                 JSONObject{{"m", 30 + d % 120}, {"c", JSONObject{{"c1", 0.5 * d}}}});
    }
    return JSONObject{{"assignments", assignments}, {"calEvents", events}, {"focus", JSONObject{{"days", days}}}};
}

const JSONValue& document(int scale) {
    // The first call builds all three documents, whichever scale it asks for. Callers therefore
    // fetch theirs before the timed loop. A scale other than 1 or 2 gets the last one.
    static const JSONValue documents[] = {semester(1), semester(2), semester(4)};
    return documents[scale == 1 ? 0 : scale == 2 ? 1 : 2];
}

void EncodeAndWrite(benchmark::State& state) {
    const JSONValue& value = document(static_cast<int>(state.range(0)));
    std::size_t bytes = 0;
    for (auto _ : state) {
        // A fresh string each time, so growing the buffer is part of the measured cost.
        std::string text;
        morvane::FirestoreValue::writeEncoded(value, text);
        bytes += text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

// The byte rate here counts plain text, while EncodeAndWrite counts encoded text. Compare the two
// by time at the same scale, not by bytes per second.
void PlainWrite(benchmark::State& state) {
    const JSONValue& value = document(static_cast<int>(state.range(0)));
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string text;
        morvane::JSONWriter::write(value, text);
        bytes += text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

void ParseAndDecode(benchmark::State& state) {
    // Built once before the loop, so encoding stays out of the measured time.
    const std::string wire =
        morvane::FirestoreValue::wireText(morvane::FirestoreValue::encode(document(static_cast<int>(state.range(0)))));
    for (auto _ : state) {
        // The parsed tree and the decoded value are both destroyed within the iteration, so
        // freeing them is timed too.
        const JSONValue decoded = morvane::FirestoreValue::decode(morvane::JSONParser::parse(wire));
        benchmark::DoNotOptimize(&decoded);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * wire.size()));
}

void PlainParse(benchmark::State& state) {
    std::string text;
    morvane::JSONWriter::write(document(static_cast<int>(state.range(0))), text);
    for (auto _ : state) {
        const JSONValue parsed = morvane::JSONParser::parse(text);
        benchmark::DoNotOptimize(&parsed);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// The typed values built first, then written: what encode() costs a caller that wants the tree.
void EncodeTreeThenWrite(benchmark::State& state) {
    // Compare with EncodeAndWrite at scale 1, which takes the same document.
    const JSONValue& value = document(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const std::string text = morvane::FirestoreValue::wireText(morvane::FirestoreValue::encode(value));
        benchmark::DoNotOptimize(text.data());
    }
}

BENCHMARK(EncodeTreeThenWrite)->Arg(1)->Unit(benchmark::kMillisecond);
// Arg becomes state.range(0), the scale. With linear cost the time doubles at each step and the
// byte rate stays level.
BENCHMARK(EncodeAndWrite)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainWrite)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(ParseAndDecode)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainParse)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

}  // namespace

// Stays outside the unnamed namespace because it defines main, which must be global.
BENCHMARK_MAIN();
