#pragma once

namespace talvor {

// What the program says where the planner's page could not be reached: the intents' answer,
// quick add's line while the page is offline.
inline constexpr const char* kUnreachableSentence =
    "Talvor Planner can\u2019t reach the planner right now. Check this computer\u2019s connection and try again.";

}  // namespace talvor
