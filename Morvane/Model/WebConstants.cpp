#include "Morvane/Model/WebConstants.h"

namespace morvane::WebConstants {

const std::vector<std::string>& classColors() {
    static const std::vector<std::string> table = {
        "#DC2626", "#EF4444", "#F87171", "#F43F5E", "#FB7185", "#FCA5A5", "#EA580C", "#F97316", "#FB923C", "#D97706",
        "#F59E0B", "#FBBF24", "#CA8A04", "#EAB308", "#FACC15", "#FDE047", "#65A30D", "#84CC16", "#A3E635", "#15803D",
        "#16A34A", "#22C55E", "#4ADE80", "#059669", "#10B981", "#34D399", "#6EE7B7", "#0F766E", "#0D9488", "#14B8A6",
        "#0891B2", "#06B6D4", "#22D3EE", "#67E8F9", "#0369A1", "#0EA5E9", "#38BDF8", "#1D4ED8", "#2563EB", "#3B82F6",
        "#60A5FA", "#93C5FD", "#4F46E5", "#6366F1", "#818CF8", "#A5B4FC", "#7C3AED", "#8B5CF6", "#A78BFA", "#C4B5FD",
        "#A21CAF", "#C026D3", "#D946EF", "#E879F9", "#BE185D", "#DB2777", "#EC4899", "#F472B6", "#334155", "#475569",
        "#64748B", "#94A3B8", "#44403C", "#57534E", "#78716C", "#78350F", "#92400E", "#B45309",
    };
    return table;
}

const std::vector<std::string>& accentColors() {
    static const std::vector<std::string> table = {"#4F46E5", "#2563EB", "#0891B2", "#059669", "#65A30D", "#D97706",
                                                   "#EA580C", "#DC2626", "#DB2777", "#7C3AED", "#475569", "#0F766E"};
    return table;
}

const std::vector<IconGroup>& classIconGroups() {
    static const std::vector<IconGroup> table = {
        {"Core",
         {"book", "book-open", "graduation-cap", "library", "notebook-pen", "pencil-ruler", "scroll", "highlighter"}},
        {"Math", {"calculator", "sigma", "pi", "percent", "function-square", "ruler", "chart-pie", "table-2"}},
        {"Science",
         {"flask-conical", "test-tube", "atom", "dna", "microscope", "telescope", "orbit", "magnet", "thermometer",
          "stethoscope", "brain", "leaf", "sprout", "bug", "bird", "waves"}},
        {"Language & Writing",
         {"languages", "type", "quote", "newspaper", "pen", "feather", "megaphone", "presentation"}},
        {"History & Society",
         {"globe", "map", "landmark", "gavel", "scale", "history", "swords", "shield", "castle", "crown", "users",
          "handshake"}},
        {"Arts & Music",
         {"palette", "brush", "music", "guitar", "piano", "mic", "drama", "theater", "film", "clapperboard", "camera",
          "image", "gem", "scissors"}},
        {"Technology",
         {"code", "terminal", "cpu", "monitor", "server", "database", "circuit-board", "binary", "bot", "keyboard",
          "wifi", "key", "lock"}},
        {"Health & Sports",
         {"dumbbell", "volleyball", "bike", "footprints", "activity", "heart", "apple", "carrot", "utensils",
          "chef-hat"}},
        {"Business",
         {"briefcase", "building-2", "store", "wallet", "coins", "receipt", "trending-up", "target", "trophy"}},
        {"Trades & Engineering",
         {"hammer", "drill", "wrench", "cog", "factory", "rocket", "satellite", "fuel", "car", "plane", "ship",
          "sailboat"}},
        {"Nature & Places",
         {"sun", "moon", "sunrise", "cloud", "snowflake", "flame", "zap", "tree", "mountain", "flower-2", "tent",
          "map-pin", "anchor", "compass", "home"}},
        {"Other", {"star", "lightbulb", "layers", "bell", "flag", "clock", "calendar-days", "coffee", "gamepad-2"}},
    };
    return table;
}

const std::vector<std::string>& assignmentTypes() {
    static const std::vector<std::string> table = {"assignment", "test",  "quiz", "homework",
                                                   "project",    "essay", "other"};
    return table;
}

const std::vector<std::string>& recurrenceOptions() {
    static const std::vector<std::string> table = {"none", "daily", "weekly", "biweekly", "monthly"};
    return table;
}

const std::vector<int>& reminderDays() {
    static const std::vector<int> table = {1, 2, 3, 5, 7, 14};
    return table;
}

}  // namespace morvane::WebConstants
