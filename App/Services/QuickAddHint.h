#pragma once

namespace talvor {

// Why add highlighted text opened quick add's form empty.
enum class QuickAddHint { nothingSelected, needsAccessibility };

}  // namespace talvor
