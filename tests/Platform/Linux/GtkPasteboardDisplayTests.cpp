/*
 * Runs the GTK clipboard wrapper against a live display, with one main loop carrying both GTK's
 * events and the coroutine tasks. The test takes turns as the foreign owner, through GTK's own
 * calls, and as the writer, through the pasteboard, and waits for the change count to move after
 * the first two changes. Reads are tasks, so a helper spins the loop until each is done. What the
 * first read saved is what the last write puts back, so the order of the steps matters.
 */
#include "Platform/Linux/GtkPasteboard.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "Morvane/Runtime/MainLoop.h"
#include "Morvane/Runtime/Task.h"
#include "Platform/Linux/GLibMainLoop.h"
#include "tests/support/desktop/GLibLoop.h"
#include "tests/support/desktop/WaitFor.h"

// The clipboard on a real display: owner changes counted, every type of an item read, and
// items written back as they were.
namespace talvor {
namespace {

using namespace std::chrono_literals;
using Item = Pasteboard::Item;
using Bytes = std::vector<std::uint8_t>;

template <class T>
std::optional<T> await(morvane::Task<T> task) {
    std::optional<T> out;
    // The lambda captures nothing and takes both values as parameters, because a coroutine's frame
    // keeps its parameters but not the captures of a temporary lambda, which is gone after this
    // statement.
    auto handle = morvane::spawn([](morvane::Task<T> task, std::optional<T>& out) -> morvane::Task<void> {
        out = co_await std::move(task);
    }(std::move(task), out));
    testsupport::iterateUntil([&] { return handle.isDone(); }, testsupport::kEventWait);
    return out;
}

// The data of `type` in the clipboard's one item, or none.
std::optional<Bytes> dataOf(const std::vector<Item>& items, const std::string& type) {
    if (items.size() != 1) return std::nullopt;
    for (const auto& form : items.front())
        if (form.type == type) return form.data;
    return std::nullopt;
}

TEST(GtkPasteboardDisplay, CountsOwnerChangesAndWritesItemsBackWithTheirTypes) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    morvane::MainLoop loop{morvane::MainLoop::Clock::real};
    GLibMainLoop glib{loop};
    GtkPasteboard pasteboard;
    const std::int64_t start = pasteboard.changeCount();
    gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), "Essay draft", -1);
    testsupport::iterateUntil([&] { return pasteboard.changeCount() > start; }, testsupport::kEventWait);
    EXPECT_GT(pasteboard.changeCount(), start);

    const auto saved = await(pasteboard.items());
    ASSERT_TRUE(saved);
    EXPECT_EQ(dataOf(*saved, "UTF8_STRING"), (Bytes{'E', 's', 's', 'a', 'y', ' ', 'd', 'r', 'a', 'f', 't'}));
    // The check above has already shown there is exactly one item, so none here means the type is
    // absent, not that the item count was wrong.
    EXPECT_EQ(dataOf(*saved, "TARGETS"), std::nullopt);

    // Written back: the same types, in order, with the same bytes.
    const Item mine{{"text/x-talvor-test", {1, 2, 0, 3}}, {"UTF8_STRING", {'h', 'i'}}};
    const std::int64_t beforeWrite = pasteboard.changeCount();
    pasteboard.write({mine});
    testsupport::iterateUntil([&] { return pasteboard.changeCount() > beforeWrite; }, testsupport::kEventWait);
    EXPECT_GT(pasteboard.changeCount(), beforeWrite);
    const auto read = await(pasteboard.items());
    ASSERT_TRUE(read && read->size() == 1);
    EXPECT_EQ(read->front(), mine);
    // The outer optional says whether the task finished in time, the inner one whether the
    // clipboard had text.
    EXPECT_EQ(await(pasteboard.string()), std::optional<std::optional<std::string>>(std::string("hi")));

    pasteboard.write(*saved);
    EXPECT_EQ(await(pasteboard.string()), std::optional<std::optional<std::string>>(std::string("Essay draft")));
    pasteboard.clear();
}

}  // namespace
}  // namespace talvor
