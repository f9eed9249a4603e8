#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace talvor {

// A value whose readers are told when it changes: a value equal to the stored one (by the
// type's ==) is stored without telling anyone.
template <class T>
class Observed {
public:
    explicit Observed(T value = T{}) : value_(std::move(value)) {}

    [[nodiscard]] const T& get() const { return value_; }
    void set(T value) {
        const bool changed = !(value == value_);
        value_ = std::move(value);
        if (!changed) return;
        ++version_;
        for (const auto& observer : observers_) observer();
    }
    void observe(std::function<void()> observer) { observers_.push_back(std::move(observer)); }
    // Grows with each value stored that may differ from the one before: what was made from the
    // value of one version is made anew only when the version moved.
    [[nodiscard]] std::uint64_t version() const { return version_; }

    // Stores `value` without telling anyone and hands back the value it replaces; `tell` then
    // tells the readers once, however many values were stored meanwhile.
    T exchange(T value) {
        ++version_;
        return std::exchange(value_, std::move(value));
    }
    void tell() const {
        for (const auto& observer : observers_) observer();
    }

private:
    T value_;
    std::uint64_t version_ = 0;
    std::vector<std::function<void()>> observers_;
};

}  // namespace talvor
