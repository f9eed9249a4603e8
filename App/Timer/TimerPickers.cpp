/*
 * Builds the contents of the timer's two menus from a snapshot, and the page scripts that carry
 * out a pick. The builders only read; `setClass` and `pickAssignment` send the scripts and leave
 * the pickers as they are.
 */
#include "App/Timer/TimerPickers.h"

#include "App/Web/JSString.h"
#include "App/Web/WebController.h"
#include "Morvane/JSON/Text.h"
#include "Shared/HexColor.h"

namespace talvor::TimerPickers {

ClassPicker classPicker(const PlannerSnapshot& snapshot) {
    ClassPicker picker;
    for (const PlannerSnapshot::Class& klass : snapshot.classes) picker.entries.push_back({klass.id, klass.name});
    const std::optional<std::string> name = snapshot.className(snapshot.timer.classId);
    picker.name = name.value_or("No class");
    // Only the first class with the timer's id gives the colour; without a match the dot stays
    // empty.
    for (const PlannerSnapshot::Class& klass : snapshot.classes) {
        if (!morvane::text::equal(klass.id, snapshot.timer.classId)) continue;
        picker.dot = colorFromHex(klass.color, HexSign::accepted);
        break;
    }
    picker.accessibilityLabel = "Class: " + picker.name;
    return picker;
}

AssignmentPicker assignmentPicker(const PlannerSnapshot::Timer& timer) {
    AssignmentPicker picker;
    for (const PlannerSnapshot::Timer::Choice& choice : timer.asgnChoices)
        picker.entries.push_back({choice.id, choice.title});
    // An empty title chooses both the fallback text and the secondary look.
    picker.secondary = timer.asgnTitle.empty();
    picker.title = picker.secondary ? "No assignment" : std::string(timer.asgnTitle);
    picker.accessibilityLabel = "Counts toward: " + picker.title;
    return picker;
}

std::string classScript(std::string_view classId) {
    const std::string literal = jsString(classId);
    // The literal brings its own quotes. Where the page lacks `timerPickClass`, the variable is
    // set directly, and `|| null` turns an empty id into null.
    return "if (typeof timerPickClass === 'function') { timerPickClass(" + literal +
           "); const s = document.getElementById('timer-for-sel'); if (s) s.value = " + literal +
           "; }\nelse { _timerClassId = " + literal +
           " || null; timerSaveState(); }\ntypeof timerRenderUI === 'function' && timerRenderUI()";
}

std::string assignmentScript(std::string_view assignmentId) {
    // `typeof` lets a page without these functions skip the calls instead of throwing; unlike the
    // class script, this one has no fallback.
    return "if (typeof timerPickAsgn === 'function') { timerPickAsgn(" + jsString(assignmentId) +
           "); typeof timerAsgnPickRefresh === 'function' && timerAsgnPickRefresh(); }";
}

void setClass(WebController& web, std::string_view classId) {
    web.callIfReady(classScript(classId));
}

void pickAssignment(WebController& web, std::string_view assignmentId) {
    web.callIfReady(assignmentScript(assignmentId));
}

}  // namespace talvor::TimerPickers
