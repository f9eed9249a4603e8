/*
 * Keeps preferences in a map that the test can fill or read directly without leaving a log line,
 * while set and remove log the key and then change the map.
 */
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "Platform/Defaults.h"
#include "tests/support/services/CallLog.h"

namespace testsupport {

// Preferences in memory; changes are logged.
class FakeDefaults final : public talvor::Defaults {
public:
    explicit FakeDefaults(CallLog& log) : log_(log) {}

    // The transparent comparison lets find take a string_view without building a string.
    std::map<std::string, Value, std::less<>> values;

    std::optional<Value> value(std::string_view key) const override {
        const auto found = values.find(key);
        return found == values.end() ? std::nullopt : std::optional<Value>(found->second);
    }
    void set(std::string_view key, Value value) override {
        log_.add("defaults.set " + std::string(key));
        values.insert_or_assign(std::string(key), std::move(value));
    }
    void remove(std::string_view key) override {
        // Logged even when the key is absent and nothing gets erased.
        log_.add("defaults.remove " + std::string(key));
        if (const auto found = values.find(key); found != values.end()) values.erase(found);
    }

private:
    CallLog& log_;
};

}  // namespace testsupport
