#pragma once

#include <string_view>

namespace testsupport {

// GTK's word for a style it could not read ("Theme parsing error: <data>:1:34: Junk at end of
// value for font-size"): a style sheet the program built wrongly, which GTK drops without
// telling the program. The display tests fail on it wherever it is printed: by the test's own
// process (ThemeErrors.cpp) or by a program the test started (ChildProcess).
inline constexpr std::string_view kThemeError = "Theme parsing error";

}  // namespace testsupport
