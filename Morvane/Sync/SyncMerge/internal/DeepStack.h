#pragma once

#include <functional>

namespace morvane::SyncMerge {

// Runs `work` to its end on a thread of its own whose stack has room for values nested
// hundreds of thousands of levels deep, and waits for it; what `work` throws is rethrown
// here. The merges recurse once per nesting level, and 10,000 levels is legal input.
void runOnDeepStack(const std::function<void()>& work);

}  // namespace morvane::SyncMerge
