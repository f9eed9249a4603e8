/*
 * Builds the record of one study session from its parent, a day, a title and a length, and writes
 * nothing to the planner data. The parent's fields are read through one lookup that yields nothing
 * when there is no parent, so a session can be made without one.
 */
#include "Morvane/Logic/StudyPlans/MakeStudySession.h"

#include <string>

#include "Morvane/Logic/StudyPlans/StudySessions.h"

namespace morvane::StudyPlans {

JSONObject makeStudySession(JS::Operand parent, std::string_view date, const JSONValue& title, double minutes,
                            const PlannerContext& context) {
    const auto member = [&](std::string_view key) -> OptionalRef<const JSONValue> {
        return parent.get() ? (*parent.get())[key] : OptionalRef<const JSONValue>();
    };
    JSONObject session;
    session.set("id", JSONValue(context.newId()));
    // Presence decides here and for "studyFor", while the priority below must be truthy: an empty
    // class text is copied, an empty priority becomes "none".
    if (const auto classId = member("classId")) session.set("classId", *classId);
    session.set("title", title);
    session.set("type", isProjectLike(parent) ? "assignment" : "homework");
    session.set("dueDate", std::string(date) + "T23:59:00");
    const auto priority = member("priority");
    session.set("priority", JS::truthy(priority) ? *priority : JSONValue("none"));
    session.set("description", "");
    session.set("completed", false);
    session.set("recurrence", "none");
    session.set("recurrenceEndDate", nullptr);
    session.set("customDOW", JSONValue::Array{});
    session.set("parentId", nullptr);
    if (const auto parentId = member("id")) session.set("studyFor", *parentId);
    session.set("reminderDays", JSONValue::Array{});
    session.set("attachments", JSONValue::Array{});
    session.set("estMinutes", minutes);
    session.set("createdAt", context.nowISO());
    return session;
}

}  // namespace morvane::StudyPlans
