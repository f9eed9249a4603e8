#pragma once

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
        for (const auto& observer : observers_) observer();
    }
    void observe(std::function<void()> observer) { observers_.push_back(std::move(observer)); }

    // Stores `value` without telling anyone and hands back the value it replaces; `tell` then
    // tells the readers once, however many values were stored meanwhile.
    T exchange(T value) { return std::exchange(value_, std::move(value)); }
    void tell() const {
        for (const auto& observer : observers_) observer();
    }

private:
    T value_;
    std::vector<std::function<void()>> observers_;
};

}  // namespace talvor
