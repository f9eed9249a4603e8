// Feeds arbitrary bytes to the browsers' host as its standard input. It must serve them without
// a crash or a hang, and every answer it writes must be a framed JSON object within the
// browser's bound.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>

#include "BrowserExtension/BrowserHost.h"
#include "BrowserExtension/NativeMessages.h"
#include "Morvane/JSON/JSONParser.h"

namespace {

struct Planner final : talvor::BrowserExtensions {
    Shield shield(const Caller&) override { return {true, {"example.org"}, 60}; }
    std::optional<Page> page(const Caller&, const std::string& address) override {
        return Page{"example.org", "data:text/html;base64," + address.substr(0, 64)};
    }
    void tabShown(const Caller&, const std::string&, const std::string&) override {}
    void gone(const std::string&) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Planner planner;
    talvor::BrowserHost host(planner, {"", "chromium", 1}, [](const std::string&) {});
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    std::ostringstream out;
    host.serve(in, out);
    std::istringstream written(out.str());
    for (;;) {
        const auto answer = talvor::NativeMessages::read(written, talvor::NativeMessages::kMaxToBrowser);
        if (answer.kind == talvor::NativeMessages::Received::Kind::ended) break;
        if (answer.kind != talvor::NativeMessages::Received::Kind::message) std::abort();
        const auto value = morvane::JSONParser::parseOrNothing(answer.text);
        if (!value || !value->objectValue()) std::abort();
    }
    return 0;
}
