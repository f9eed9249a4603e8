#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <variant>

namespace talvor {

// The program's named actions as the desktop starts them ("gapplication action ID NAME
// [PARAMETER]", a desktop file's actions), each with at most one parameter of a fixed kind.
// A parameter of another kind never reaches the handler; `integerAndText` is a pair of an
// integer and a text ("(45, 'c1')"). Main loop only.
class AppActions {
public:
    enum class Parameter { none, integer, text, boolean, integerAndText };
    using Value = std::variant<std::monostate, std::int64_t, std::string, bool, std::pair<std::int64_t, std::string>>;

    virtual ~AppActions() = default;
    virtual void add(const std::string& name, Parameter parameter, std::function<void(Value value)> handler) = 0;
};

}  // namespace talvor
