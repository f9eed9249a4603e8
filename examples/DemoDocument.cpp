#include "examples/DemoDocument.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <variant>

#include "Morvane/JSON/JSONParser.h"
#include "Morvane/JSON/Text.h"
#include "Morvane/Logic/PlannerContext.h"
#include "Morvane/Model/PlannerData.h"
#include "examples/CalendarDemo.h"
#include "examples/DemoText.h"
#include "examples/TodayDemo.h"
#include "examples/ViewsDemo.h"

using namespace morvane;

namespace demo {
namespace {

// A student's document is a few hundred kilobytes; anything far beyond is not one, and is
// refused before it is read whole.
constexpr std::streamsize kMaxDocumentBytes = 16 << 20;

// "an array", "a number", …: what a document holds instead of an object.
const char* kindName(const JSONValue& value) {
    switch (value.kind()) {
        case JSONValue::Kind::boolean:
            return "a boolean";
        case JSONValue::Kind::number:
            return "a number";
        case JSONValue::Kind::string:
            return "a text";
        case JSONValue::Kind::array:
            return "an array";
        case JSONValue::Kind::object:
            return "an object";
        case JSONValue::Kind::null:
            return "null";
    }
    return "something else";
}

}  // namespace

std::variant<PlannerData, Refusal> loadDocument(const std::string& path) {
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) return Refusal{path + " is a directory, not a planner document"};
    std::ifstream in(path, std::ios::binary);
    if (!in) return Refusal{"cannot read " + path + ": " + std::strerror(errno)};
    // Read in pieces up to the limit, whatever the file is (a pipe, a device): the size a
    // directory entry states need not be what reading gives.
    std::string text;
    char piece[1 << 16];
    while (in.read(piece, sizeof piece) || in.gcount() > 0) {
        text.append(piece, static_cast<std::size_t>(in.gcount()));
        if (std::ssize(text) > kMaxDocumentBytes)
            return Refusal{path + " is over 16 MiB, too large for a planner document"};
    }
    if (in.bad()) return Refusal{"cannot read " + path + ": " + std::strerror(errno)};
    if (text.empty()) return Refusal{path + " is empty, not a planner document"};
    if (!text::isWellFormedUTF8(text)) return Refusal{path + " is not UTF-8 text, so not a planner document"};

    JSONValue document;
    try {
        document = JSONParser::parse(text);
    } catch (const JSONParseError& parseError) {
        return Refusal{path + ": " + parseError.what()};
    }
    const auto members = document.objectValue();
    // An array, a number or null is well-formed JSON but holds no planner keys.
    if (!members)
        return Refusal{path + " is not a planner document: it holds " + kindName(document) + ", not an object"};
    PlannerData data;
    for (const auto& [key, value] : *members) data.applyLoaded(key, value);
    return data;
}

void showDocument(const PlannerData& data, const std::string& name, const PlannerContext& context) {
    const auto classes = data.classes();
    std::cout << name << ": " << classes.size() << " classes, " << data.assignments().size() << " assignments\n";
    printToday(data, context);
    std::cout << "\nClasses in " << name << ":\n";
    if (classes.empty()) std::cout << "  none\n";
    for (const PlannerClass& planClass : classes) {
        std::cout << "  " << padded(printable(planClass.name()), 24) << " " << printable(planClass.id()) << "\n";
    }
    printEstimates(data, context.dates);
    printViews(data, context, name);
    printCalendar(data, context);
}

}  // namespace demo
