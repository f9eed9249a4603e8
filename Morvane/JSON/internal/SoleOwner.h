#pragma once

#include <atomic>
#include <memory>

namespace morvane {

// Whether `owner` is the only handle to its payload, so that the payload may be changed or
// taken in place. Copies of one value may live on several threads: a count of one read on its
// own does not order what another thread did through a copy it has since dropped before what
// the caller does next; the acquire that follows a count of one does (it pairs with the
// release in that copy's drop).
template <class T>
[[nodiscard]] bool soleOwner(const std::shared_ptr<T>& owner) noexcept {
    if (owner.use_count() != 1) return false;
#if defined(__SANITIZE_THREAD__)
    // ThreadSanitizer does not model fences; a read-modify-write of the count with acquire
    // ordering, which it does model, gives the same order.
    [[maybe_unused]] const std::shared_ptr<T> probe = owner;
#else
    std::atomic_thread_fence(std::memory_order_acquire);
#endif
    return true;
}

}  // namespace morvane
