/*
 * Reads the program's arguments into one action with its kind and family, and builds the same kind
 * of command for another process to start. parse scans from left to right and settles the family
 * only after the scan, when the kind is known. A problem ends it with a fresh result that carries
 * only the error.
 */
#include "Widget/WidgetsCommandLine.h"

#include <algorithm>

#include "Widget/WidgetPreferences.h"

namespace talvor {

WidgetsCommandLine WidgetsCommandLine::parse(const std::vector<std::string>& arguments) {
    WidgetsCommandLine out;
    const auto fail = [](std::string problem) {
        WidgetsCommandLine error;
        error.action = Action::usageError;
        error.problem = std::move(problem);
        return error;
    };
    // Kept as typed until the loop ends, so --family may come before --add; the last one given
    // wins.
    std::optional<std::string> familyName;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        const bool takesValue = argument == "--add" || argument == "--remove" || argument == "--family";
        // Guards the ++i below, which would otherwise read past the end.
        if (takesValue && i + 1 == arguments.size()) return fail(argument + " needs a value");
        // Any action other than run means one was already chosen, so even a repeated --add is
        // refused.
        if (out.action != Action::run && (argument == "--add" || argument == "--remove" || argument == "--list"))
            return fail("one of --add, --remove and --list at a time");
        // Ends the scan, so later arguments go unchecked, but an earlier mistake has already been
        // reported.
        if (argument == "--help" || argument == "-h") {
            out.action = Action::help;
            return out;
        } else if (argument == "--add" || argument == "--remove") {
            const std::optional<std::string> kind = WidgetPreferences::kind(arguments[++i]);
            if (!kind) return fail("no widget is called \"" + arguments[i] + "\"");
            out.action = argument == "--add" ? Action::add : Action::remove;
            out.kind = *kind;
        } else if (argument == "--list") {
            out.action = Action::list;
        } else if (argument == "--family") {
            familyName = arguments[++i];
        } else {
            return fail("unknown argument \"" + argument + "\"");
        }
    }
    if (familyName && out.action != Action::add) return fail("--family goes with --add");
    if (out.action == Action::add) {
        const std::vector<WidgetFamily> offered = WidgetPreferences::families(out.kind);
        // The first family offered is the default, so the list for a known kind must not be empty.
        out.family = offered.front();
        if (familyName) {
            const std::optional<WidgetFamily> family = WidgetPreferences::family(*familyName);
            // Refuses both a name that is no family and a family this kind does not offer.
            if (!family || std::find(offered.begin(), offered.end(), *family) == offered.end())
                return fail("the " + out.kind + " widget has no family \"" + *familyName + "\"");
            out.family = *family;
        }
    }
    return out;
}

std::filesystem::path WidgetsCommandLine::beside(const std::filesystem::path& planner) {
    return planner.parent_path() / "talvor-widgets";
}

// No --family is passed, so parse takes the kind's first. A kind with a space, such as "due
// today", stays one argument and needs no quoting.
std::vector<std::string> WidgetsCommandLine::command(const std::filesystem::path& program, bool add,
                                                     std::string_view kind) {
    return {program.string(), add ? "--add" : "--remove", std::string(kind)};
}

}  // namespace talvor
