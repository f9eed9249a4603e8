#pragma once

#include <functional>
#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "Platform/BrowserExtensions.h"

namespace talvor {

// Answers the extension's messages from what the program answers (`planner`), one answer for
// each message, in order, each carrying the message's "id":
//   {"type":"shield"}                       -> {"type":"shield","focusing":b,"sites":[..],"secondsLeft":n}
//   {"type":"page","url":"https://…"}       -> {"type":"page","site":"example.org","page":"data:…"}
//                                              (both null unless the address is blocked now)
//   {"type":"tab","url":"…","title":"…"}    -> {"type":"tab"}: the program is told of the front tab
// A message that is too long, cut short, not a JSON object or of another type is refused with
// one line of `log` and no answer; the next one is served.
class BrowserHost {
public:
    BrowserHost(BrowserExtensions& planner, BrowserExtensions::Caller caller, std::function<void(std::string)> log);

    // The answer to one message's text, or none when it is refused.
    [[nodiscard]] std::optional<std::string> answer(std::string_view text);
    // Serves `in` until it ends, each answer framed on `out` at once.
    void serve(std::istream& in, std::ostream& out);

private:
    BrowserExtensions& planner_;
    BrowserExtensions::Caller caller_;
    std::function<void(std::string)> log_;
};

}  // namespace talvor
