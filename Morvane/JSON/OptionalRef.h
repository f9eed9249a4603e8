#pragma once

#include <optional>
#include <type_traits>

namespace morvane {

// An optional reference: reads like std::optional<T> (has_value, *, ->, value, value_or)
// but points into the value it came from instead of copying it, so it lives only as long
// as that value and sees its later changes. Converts to std::optional<T> to keep a copy.
//   if (auto list = record["tags"]->arrayValue()) for (const JSONValue& tag : *list) ...
template <class T>
class OptionalRef {
public:
    using value_type = std::remove_cv_t<T>;

    constexpr OptionalRef() noexcept = default;
    constexpr OptionalRef(std::nullopt_t) noexcept {}
    constexpr explicit OptionalRef(T* target) noexcept : target_(target) {}

    [[nodiscard]] constexpr bool has_value() const noexcept { return target_ != nullptr; }
    constexpr explicit operator bool() const noexcept { return target_ != nullptr; }
    constexpr T& operator*() const noexcept { return *target_; }
    constexpr T* operator->() const noexcept { return target_; }
    [[nodiscard]] constexpr T* get() const noexcept { return target_; }

    T& value() const {
        if (!target_) throw std::bad_optional_access();
        return *target_;
    }
    template <class U>
    [[nodiscard]] value_type value_or(U&& fallback) const {
        return target_ ? value_type(*target_) : value_type(std::forward<U>(fallback));
    }

    operator std::optional<value_type>() const { return target_ ? std::optional<value_type>(*target_) : std::nullopt; }

    friend constexpr bool operator==(OptionalRef ref, std::nullopt_t) noexcept { return !ref.target_; }

private:
    T* target_ = nullptr;
};

}  // namespace morvane
