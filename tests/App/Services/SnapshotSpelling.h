#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "App/Services/PlannerSnapshot.h"
#include "App/Services/PlannerSnapshotFields.h"

namespace talvor {

// Every field, texts byte for byte (not by canonical equivalence) and numbers by their bits
// (so -0 differs from 0): what the two readings must agree on. The fields are the ones the
// records' own descriptions list, keys included, so a field both readings miss still shows.
class SnapshotSpeller {
public:
    template <class T>
    void required(std::string_view key, const T& value) {
        out_ += key;
        out_ += "=";
        add(value);
    }
    template <class T>
    void optional(std::string_view key, const T& value) {
        required(key, value);
    }
    std::string text() const { return out_; }

    void add(const std::string& text) { out_ += std::to_string(text.size()) + ":" + text + ";"; }
    void add(bool flag) { out_ += flag ? "T;" : "F;"; }
    void add(double number) {
        std::uint64_t bits;
        std::memcpy(&bits, &number, sizeof bits);
        out_ += std::to_string(bits) + "d;";
    }
    void add(std::int64_t number) { out_ += std::to_string(number) + "i;"; }
    template <class T>
    void add(const std::vector<T>& items) {
        out_ += "[" + std::to_string(items.size());
        for (const T& item : items) add(item);
        out_ += "]";
    }
    template <class T>
    void add(const std::optional<T>& value) {
        if (!value) {
            out_ += "none;";
            return;
        }
        add(*value);
    }
    // The streak is the widget feed's record, read as a whole.
    void add(const WidgetData::Streak& streak) {
        add(streak.count), add(streak.best), add(streak.lastDate), add(streak.freezeNext);
        for (const auto& [day, mark] : streak.hist) add(day), add(mark);
    }
    template <class Record>
    requires requires(Record& record, SnapshotSpeller& fields) { snapshotFields::describe(record, fields); }
    void add(const Record& record) {
        out_ += "{";
        Record copy = record;
        snapshotFields::describe(copy, *this);
        out_ += "}";
    }

private:
    std::string out_;
};

inline std::string spelled(const std::optional<PlannerSnapshot>& snapshot) {
    if (!snapshot) return "none";
    SnapshotSpeller d;
    d.add(*snapshot);
    return d.text();
}

}  // namespace talvor
