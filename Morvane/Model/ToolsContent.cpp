#include "Morvane/Model/ToolsContent.h"

#include <string_view>

namespace morvane::ToolsContent {
namespace {

// JavaScript's \b is an ASCII word boundary; ICU's own \b follows Unicode word rules.
constexpr std::string_view kWordBoundary = "(?:(?<=[A-Za-z0-9_])(?![A-Za-z0-9_])|(?<![A-Za-z0-9_])(?=[A-Za-z0-9_]))";

// The pattern with every "\b" spelled out as the ASCII boundary.
std::string withASCIIBoundaries(std::string_view pattern) {
    std::string out;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern.substr(i, 2) == "\\b") {
            out += kWordBoundary;
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

}  // namespace

const std::vector<Command>& commands() {
    static const std::vector<Command> table = {
        {"new-task", "New Task", "nt", "plus-circle"},        {"quick-add", "Quick Add", "qa", "zap"},
        {"start-timer", "Start Timer", "st", "timer"},        {"add-class", "Add Class", "ac", "book-open"},
        {"plan-week", "Plan My Week", "pw", "wand-sparkles"}, {"settings", "Settings", "gs", "settings"},
    };
    return table;
}

const std::vector<Shortcut>& defaultShortcuts() {
    static const std::vector<Shortcut> table = {
        {"search", "Search", true, false, false, false, "KeyK"},
        {"quickAdd", "Quick Add", true, false, false, false, "KeyU"},
        {"newAssignment", "New Assignment", true, true, true, true, "KeyN"},
        {"newClass", "New Class", true, true, true, true, "KeyC"},
        {"navDashboard", "Go to Dashboard", true, true, true, true, "KeyD"},
        {"navAssignments", "Go to Assignments", true, true, true, true, "KeyA"},
        {"navGrades", "Go to Grades", true, true, true, true, "KeyG"},
    };
    return table;
}

const std::vector<WhatsNewEntry>& whatsNew() {
    static const std::vector<WhatsNewEntry> table = {
        {"2026-09-27e",
         {{"square", "End or Discard a timer early",
           "You can stop a running timer before it finishes. End keeps the minutes you studied; Discard throws the "
           "run away, with an Undo in case you change your mind."}}},
        {"2026-09-27d",
         {{"sunrise", "Steps left out of tomorrow's count",
           "The steps of a study plan no longer add to the number of things due tomorrow. The count shows your "
           "assignments only."}}},
        {"2026-09-27c",
         {{"refresh-cw", "Faster sync between devices",
           "Changes you make reach your other devices sooner, and fewer edits wait for the next sync."}}},
        {"2026-09-27b",
         {{"milestone", "One session per step",
           "Each step of a study plan gets its own study session, so your schedule follows the steps in order."}}},
        {"2026-09-27",
         {{"ruler", "Rounder session lengths",
           "Planned sessions now come in steps of five minutes. They are easier to read and to keep to."}}},
        {"2026-09-25c",
         {{"hourglass", "Estimates from your own times",
           "When you report how long an assignment took, later estimates for the same type and class take it into "
           "account."},
          {"timer", "Your timer counts as a reported time",
           "Minutes you log with the study timer count as a reported time for the assignment, so estimates learn "
           "from them too."}}},
        {"2026-09-25b",
         {{"calendar-days", "View week can open the Schedule",
           "The View week button can take you straight to the Schedule, where your day is laid out by the hour."}}},
        {"2026-09-25",
         {{"globe", "A new address: talvorplanner.app",
           "The planner has moved to talvorplanner.app. Your data and your sign-in stay the same; update your "
           "bookmarks when you can."},
          {"move", "Drag sessions anywhere",
           "Drag a study session to another time or day on the Schedule, and the plan keeps it there."},
          {"pencil", "Edit a session in place", "Change the start or the length of a session right where it is shown."},
          {"calendar-plus", "Book time on the Schedule",
           "Pick a free slot on the Schedule to book a study session for any assignment."},
          {"pin", "Replan keeps what you placed",
           "Sessions that you moved or booked yourself stay where you put them when the plan is rebuilt."},
          {"calendar-check", "New work joins your plan",
           "Assignments you add are fitted into your current plan without a full replan."},
          {"circle-help", "\"Finished?\" after the last session",
           "After the last planned session of an assignment, the planner asks whether you finished, so it can plan "
           "more time if you need it."},
          {"calendar-x-2", "Heads-up when your schedule changes",
           "When a change moves or removes planned sessions, a short note tells you what changed."}}},
        {"2026-09-24d",
         {{"timer", "Your timer on every device",
           "A running study timer shows on all your signed-in devices, and you can pause or end it from any of "
           "them."},
          {"list-checks", "Change type for several at once",
           "Select several assignments and set their type in one go."}}},
        {"2026-09-24c",
         {{"graduation-cap", "Google Classroom sync",
           "Link Google Classroom through the browser extension to bring your coursework into the planner."}}},
        {"2026-09-24b",
         {{"archive-restore", "Recently deleted",
           "Deleted classes and assignments wait in Recently deleted for five days, so you can bring them back."},
          {"calendar-clock", "\"Next class\" in Quick Add",
           "Type \"next class\" in Quick Add and the assignment is due at the next meeting of its class."}}},
        {"2026-09-24",
         {{"refresh-cw", "Live sync across your devices",
           "Your planner stays in step across your devices while you work, with no reload needed."}}},
        {"2026-09-23",
         {{"headphones", "Focus sounds", "Play calm background sounds while the study timer runs."},
          {"clipboard-check", "Was your prep enough?",
           "After a test or quiz, tell the planner whether your preparation was enough. Your answers shape how much "
           "study time it suggests next time."}}},
        {"2026-09-22",
         {{"play", "Start a study session from its card",
           "Press play on a session card to start the timer for that session."},
          {"target", "Set a GPA goal", "Choose the grade-point average you are aiming for and see how you stand."},
          {"list-checks", "Handle several assignments at once",
           "Select several assignments to mark them done or delete them together."},
          {"bell", "Reminders before study sessions", "Get a reminder shortly before a planned study session starts."},
          {"history", "Catch up on missed sessions",
           "Sessions you missed are gathered in one place, so you can fit them in again or let them go."}}},
    };
    return table;
}

const std::vector<std::string>& tipPages() {
    static const std::vector<std::string> table = {"dashboard",   "classes",  "class-view",
                                                   "assignments", "calendar", "grades"};
    return table;
}

const std::map<std::string, Tip, std::less<>>& tips() {
    static const std::map<std::string, Tip, std::less<>> table = {
        {"dashboard",
         {"layout-dashboard", "Your dashboard",
          "Your day at a glance: what is due, what is overdue and your next study sessions. Use <b>Quick Add</b> to "
          "add an assignment in one line."}},
        {"classes",
         {"book-open", "Classes",
          "Each class has its own colour, icon and assignments. Use <b>Add Class</b> to create one, and open a class "
          "to see everything in it."}},
        {"class-view",
         {"book", "A class page",
          "This page gathers the assignments and grades of one class. Use <b>New Task</b> to add work to it."}},
        {"assignments",
         {"clipboard-list", "All your assignments",
          "Every assignment in one list. Filter and search it, and tick an assignment off with <b>Done</b> when you "
          "finish it."}},
        {"calendar",
         {"calendar", "The calendar",
          "See your due dates by month. Switch to <b>Week</b>, <b>Plan</b> or <b>Schedule</b> for your study "
          "sessions and classes."}},
        {"grades",
         {"bar-chart-2", "Grades and GPA",
          "Enter grades for each class to see its average and your overall GPA. Use <b>GPA goal</b> to set the "
          "average you are aiming for."}},
        {"plan",
         {"sparkles", "Your study plan",
          "The planner spreads your work into study sessions before each due date. Use <b>Plan My Week</b> to "
          "rebuild the plan after big changes."}},
        {"cal-week",
         {"calendar-days", "Week view", "Your week at a glance, with each assignment on the day it is due."}},
        {"cal-plan",
         {"calendar-check", "Plan view",
          "The study sessions of your plan, day by day. Tick a session off with <b>Done</b> when you finish it."}},
        {"cal-schedule",
         {"clock", "Schedule view",
          "Your day by the hour: classes, study sessions and calendar events side by side. Drag a session to move "
          "it."}},
        {"timer",
         {"timer", "The study timer",
          "Time a focused study session and log the minutes to an assignment. <b>End</b> stops early and keeps the "
          "time; <b>Discard</b> throws the run away."}},
    };
    return table;
}

const std::vector<IconHint>& wizardIconHints() {
    static const std::vector<IconHint> table = [] {
        const std::pair<std::string_view, std::string_view> rows[] = {
            {R"(calc|algebra|geometry|trig|statistic|\bmath)", "calculator"},
            {R"(\bbio|anatomy|genetic|ecolog)", "dna"},
            {R"(chem)", "flask-conical"},
            {R"(physic|astronom)", "atom"},
            {R"(histor|\bgov|government|civic|econ)", "landmark"},
            {R"(english|literature|\blit\b|\blang\b|writing|composition)", "book-open"},
            {R"(spanish|french|latin|german|chinese|mandarin|japanese|language)", "languages"},
            {R"(\bart\b|drawing|painting|ceramic|sculpt|photograph)", "palette"},
            {R"(music|band|orchestra|ensemble|choir|chorus|jazz|guitar|piano)", "music"},
            {R"(theat|drama|acting)", "drama"},
            {R"(computer sci|\bcs\b|programming|coding|software)", "code"},
            {R"(\bpe\b|physical ed|health|fitness|athletic)", "dumbbell"},
            {R"(psycholog|sociolog|philosoph|religio|theolog|ethic)", "brain"},
            {R"(business|accounting|marketing|finance)", "briefcase"},
            {R"(engineer|robotic|\btech)", "cog"},
        };
        std::vector<IconHint> hints;
        for (const auto& [pattern, icon] : rows) hints.push_back({withASCIIBoundaries(pattern), std::string(icon)});
        return hints;
    }();
    return table;
}

const std::vector<std::string>& wizardPalette() {
    static const std::vector<std::string> table = {"#4F46E5", "#059669", "#DC2626", "#D97706", "#0891B2",
                                                   "#7C3AED", "#DB2777", "#65A30D", "#2563EB", "#EA580C"};
    return table;
}

const std::vector<Platform>& platforms() {
    static const std::vector<Platform> table = {
        {"blackbaud", "Blackbaud", "https://yourschool.myschoolapp.com", "school", "myschoolapp.com", std::nullopt, "",
         std::nullopt},
        {"canvas", "Canvas", std::nullopt, "layout-grid", "Your school\u2019s own Canvas site", "canvasUrl",
         "https://yourschool.instructure.com", std::nullopt},
        {"schoology", "Schoology", std::nullopt, "book-open", "Your school\u2019s own Schoology site", "schoologyUrl",
         "https://yourschool.schoology.com", std::nullopt},
        {"classroom", "Google Classroom", "https://classroom.google.com", "graduation-cap", "classroom.google.com",
         std::nullopt, "", "https://classroom.google.com"},
    };
    return table;
}

const std::vector<std::string>& urlPlatforms() {
    static const std::vector<std::string> table = {"canvas", "schoology"};
    return table;
}

const std::vector<std::string>& extPlatforms() {
    static const std::vector<std::string> table = {"canvas", "schoology", "classroom"};
    return table;
}

const std::vector<std::string>& linkIcons() {
    static const std::vector<std::string> table = {
        "link",     "external-link",  "globe",  "book",    "book-open",  "clipboard",     "file-text",
        "folder",   "graduation-cap", "school", "library", "calculator", "flask-conical", "code",
        "video",    "play",           "music",  "image",   "map",        "home",          "star",
        "bookmark", "search",         "mail",   "calendar"};
    return table;
}

const std::vector<std::string>& linkColors() {
    static const std::vector<std::string> table = {"#4F46E5", "#7C3AED", "#DB2777", "#DC2626", "#EA580C",
                                                   "#D97706", "#16A34A", "#0891B2", "#2563EB", "#64748B"};
    return table;
}

const std::string& extStoreURL() {
    static const std::string url =
        "https://chromewebstore.google.com/detail/talvor-planner-connect/kembcdlbgbcnnchcnbdhbmbhbejnedjf";
    return url;
}

const std::string& extZipURL() {
    static const std::string url = "https://talvorplanner.app/extension.zip";
    return url;
}

const std::vector<TourStep>& tourSteps() {
    static const std::vector<TourStep> table = [] {
        const std::string basics = "The basics";
        const std::string focus = "Find & focus";
        const std::string planning = "Smart planning";
        const std::string power = "Power tools";
        return std::vector<TourStep>{
            {std::nullopt, "graduation-cap", "var(--primary)", "Welcome to Planner!",
             "Your classes, assignments, grades and study time in one place. This short tour shows you around.",
             std::nullopt, std::nullopt, std::nullopt, false},
            {basics, "book-open", "#7C3AED", "Classes",
             "Start by adding your classes. Each class gets a colour and an icon that mark its work everywhere.",
             "You can change a class\u2019s colour and icon at any time, and move it to Past Classes when the term "
             "ends.",
             std::nullopt, std::nullopt, false},
            {basics, "clipboard-list", "#2563EB", "Assignments",
             "Add homework, tests, projects and more, each with a due date, a type and a priority.",
             "Work that repeats can recur daily, weekly, every two weeks or monthly, and any assignment can remind you "
             "a few days before it is due.",
             std::nullopt, std::nullopt, false},
            {basics, "list-plus", "#0891B2", "Bulk Import",
             "Paste a list to add many assignments at once, one per line.", std::nullopt,
             "Lab report | 10/14 | assignment\nSmart dates work too: tomorrow, next Friday, in 3 days", std::nullopt,
             false},
            {basics, "calendar", "#059669", "Calendar", "See every due date on the calendar by month, week or day.",
             "The calendar also shows your study sessions, your class periods and the events of calendars you "
             "subscribe to.",
             std::nullopt, std::nullopt, false},
            {basics, "bar-chart-2", "#D97706", "Grades & GPA",
             "Enter your grades to see the average of each class and your overall GPA.",
             "Set a GPA goal to see how far you are from the average you are aiming for.", std::nullopt, std::nullopt,
             false},
            {basics, "graduation-cap", "#4F46E5", "Your GPA scale",
             "Pick the grading scale your school uses, so your GPA is worked out the same way.", std::nullopt,
             std::nullopt, "gpa", false},
            {focus, "focus", "#DC2626", "Focus Mode", "Focus Mode hides everything but the work in front of you.",
             "Pair it with the study timer to log the minutes you spend on each assignment.", std::nullopt,
             std::nullopt, false},
            {focus, "search", "#4F46E5", "Search & Shortcuts",
             "Press \u2318K to search your assignments and classes or to run a command.", std::nullopt,
             "\u2318\u2325\u2303\u21E7N  New assignment\n\u2318\u2325\u2303\u21E7C  New class\n"
             "\u2318\u2325\u2303\u21E7D  Dashboard\n\u2318\u2325\u2303\u21E7A  Assignments\n"
             "\u2318\u2325\u2303\u21E7G  Grades\n\u2190 \u2192  Previous and next in the calendar",
             std::nullopt, false},
            {planning, "activity", "#4F46E5", "It knows how busy you are",
             "The planner weighs your due dates against the time each assignment needs to see how full each day is.",
             "When a week is overloaded, it tells you early, so you can start sooner or move work around.",
             std::nullopt, std::nullopt, false},
            {planning, "wand-sparkles", "#7C3AED", "One thing leads to the next",
             "Study sessions are spread out before each due date, so big assignments come in manageable pieces.",
             "When you finish a session early or miss one, the rest of the plan adjusts.", std::nullopt, std::nullopt,
             false},
            {planning, "clipboard-check", "#D97706", "How the week went",
             "Each week a short review shows what you finished and where your study time went.", std::nullopt,
             std::nullopt, std::nullopt, false},
            {planning, "sliders-horizontal", "#0891B2", "You stay in charge",
             "Move, resize or remove any session, and choose when and how long you like to study.",
             "Your study windows and planning settings decide where new sessions may go.", std::nullopt, std::nullopt,
             false},
            {power, "archive", "#52525B", "Past Classes & Timer",
             "Archive classes at the end of a term, and time your study with the built-in timer.",
             "Past classes keep their assignments and grades, and you can bring one back whenever you need it.",
             std::nullopt, std::nullopt, false},
            {power, "milestone", "#0891B2", "Study Plans & Project Timelines",
             "Break a big project or an exam into dated steps, each with its own study time.",
             "Each step becomes its own session in your plan, in order.",
             "Mon 10/6  Outline \u00B7 30 min\nWed 10/8  Research \u00B7 45 min\nFri 10/10  First draft \u00B7 60 min\n"
             "Sun 10/12  Final edit \u00B7 30 min",
             std::nullopt, false},
            {"School sync", "refresh-cw", "#4F46E5", "Live School Sync",
             "Link your school\u2019s learning platform through the browser extension to bring your assignments in.",
             "Canvas, Schoology, Google Classroom and Blackbaud can be linked; the set-up wizard walks you through it.",
             std::nullopt, "extension", false},
            {std::nullopt, "check-circle", "var(--success)", "You're all set!", "Add your first class to get started.",
             std::nullopt, std::nullopt, "addclass", true},
        };
    }();
    return table;
}

}  // namespace morvane::ToolsContent
