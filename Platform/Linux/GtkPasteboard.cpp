/*
 * Reads and writes the desktop clipboard through GTK, wrapping its callback requests as
 * coroutines. A read starts a request, hands GTK a heap-allocated callback and awaits a one-shot
 * event that the callback completes. A write hands GTK an Offer that stays alive while this
 * program owns the selection, and other programs' requests are answered from it by giveData. An
 * owner-change handler counts changes for as long as the pasteboard lives.
 */
#include "Platform/Linux/GtkPasteboard.h"

#include <gtk/gtk.h>

#include <array>
#include <functional>
#include <memory>
#include <string_view>
#include <utility>

#include "Morvane/JSON/Text.h"
#include "Morvane/Runtime/OneShotEvent.h"

namespace talvor {

namespace {

GtkClipboard* clipboard() {
    return gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
}

// Targets that describe the selection itself rather than a form of its content.
bool isMetaTarget(std::string_view name) {
    constexpr std::array<std::string_view, 7> kMeta = {"TARGETS",         "MULTIPLE", "TIMESTAMP",       "SAVE_TARGETS",
                                                       "INSERT_PROPERTY", "DELETE",   "INSERT_SELECTION"};
    for (std::string_view meta : kMeta)
        if (name == meta) return true;
    return false;
}

std::string atomName(GdkAtom atom) {
    gchar* name = gdk_atom_name(atom);
    std::string text = name ? name : "";
    g_free(name);
    return text;
}

morvane::Task<std::vector<GdkAtom>> targets() {
    // The callback holds a copy of this event, and completing that copy resumes the await below.
    morvane::OneShotEvent<std::vector<GdkAtom>> answer;
    using Done = std::function<void(std::vector<GdkAtom>)>;
    gtk_clipboard_request_targets(
        clipboard(),
        [](GtkClipboard*, GdkAtom* atoms, gint count, gpointer data) {
            // Takes back the callback allocated for this request, so it is freed once it has run.
            std::unique_ptr<Done> done(static_cast<Done*>(data));
            (*done)(atoms ? std::vector<GdkAtom>(atoms, atoms + count) : std::vector<GdkAtom>{});
        },
        new Done([answer](std::vector<GdkAtom> atoms) { answer.complete(std::move(atoms)); }));
    co_return co_await answer;
}

// The bytes under one target; none when the owner gives nothing.
morvane::Task<std::optional<std::vector<std::uint8_t>>> contents(GdkAtom target) {
    using Bytes = std::optional<std::vector<std::uint8_t>>;
    morvane::OneShotEvent<Bytes> answer;
    using Done = std::function<void(Bytes)>;
    gtk_clipboard_request_contents(
        clipboard(), target,
        [](GtkClipboard*, GtkSelectionData* selection, gpointer data) {
            std::unique_ptr<Done> done(static_cast<Done*>(data));
            // A negative length means the owner gave nothing under this target. A length of zero
            // is a real but empty value and is returned as an empty vector.
            const gint length = selection ? gtk_selection_data_get_length(selection) : -1;
            if (length < 0) return (*done)(std::nullopt);
            const guchar* bytes = gtk_selection_data_get_data(selection);
            (*done)(std::vector<std::uint8_t>(bytes, bytes + length));
        },
        new Done([answer](Bytes bytes) { answer.complete(std::move(bytes)); }));
    co_return co_await answer;
}

// What the clipboard offers once this program owns it.
struct Offer {
    Pasteboard::Item item;
};

void giveData(GtkClipboard*, GtkSelectionData* selection, guint index, gpointer data) {
    const auto& item = static_cast<Offer*>(data)->item;
    // The index is the number that write stored in the target entry, which is the position of the
    // representation in the item.
    if (index >= item.size()) return;
    const Pasteboard::Representation& form = item[index];
    // Eight bits to a unit makes the length a count of bytes.
    gtk_selection_data_set(selection, gdk_atom_intern(form.type.c_str(), FALSE), 8, form.data.data(),
                           static_cast<gint>(form.data.size()));
}

// GTK calls this when the contents are replaced or cleared, which ends the offer's life.
void dropOffer(GtkClipboard*, gpointer data) {
    delete static_cast<Offer*>(data);
}

}  // namespace

GtkPasteboard::GtkPasteboard()
    : ownerChange_(SignalConnection::connect<void(GtkClipboard*, GdkEvent*)>(
          clipboard(), "owner-change", [this](GtkClipboard*, GdkEvent*) { ++changes_; })) {}

morvane::Task<std::vector<Pasteboard::Item>> GtkPasteboard::items() {
    Item item;
    // Forms are fetched one after another and a form without an answer is left out. Targets of
    // TARGETS, TIMESTAMP and UTF8_STRING therefore give one item with at most one representation.
    for (GdkAtom target : co_await targets()) {
        std::string type = atomName(target);
        if (type.empty() || isMetaTarget(type)) continue;
        if (auto bytes = co_await contents(target)) item.push_back({std::move(type), std::move(*bytes)});
    }
    if (item.empty()) co_return std::vector<Item>{};
    co_return std::vector<Item>{std::move(item)};
}

morvane::Task<std::optional<std::string>> GtkPasteboard::string() {
    morvane::OneShotEvent<std::optional<std::string>> answer;
    using Done = std::function<void(std::optional<std::string>)>;
    gtk_clipboard_request_text(
        clipboard(),
        [](GtkClipboard*, const gchar* text, gpointer data) {
            // Missing text becomes none, which stays distinct from a text that is empty.
            std::unique_ptr<Done> done(static_cast<Done*>(data));
            (*done)(text ? std::optional<std::string>(morvane::text::decodeUTF8(text)) : std::nullopt);
        },
        new Done([answer](std::optional<std::string> text) { answer.complete(std::move(text)); }));
    co_return co_await answer;
}

void GtkPasteboard::clear() {
    // X lets only the owner give a selection up; another owner's contents are replaced by the
    // write that follows a clear.
    gtk_clipboard_clear(clipboard());
}

void GtkPasteboard::write(std::vector<Item> items) {
    // With nothing to offer, the clipboard keeps what it holds.
    if (items.empty() || items.front().empty()) return;
    auto offer = std::make_unique<Offer>(Offer{std::move(items.front())});
    std::vector<GtkTargetEntry> targets;
    // The entries borrow their names from the offer's strings, so the offer must not change or go
    // before the call below has read them.
    for (std::size_t index = 0; index < offer->item.size(); ++index)
        targets.push_back({const_cast<gchar*>(offer->item[index].type.c_str()), 0, static_cast<guint>(index)});
    // GTK ignores both callbacks when it refuses the data, so the offer is released to dropOffer
    // only on success; otherwise the unique_ptr frees it here.
    if (gtk_clipboard_set_with_data(clipboard(), targets.data(), static_cast<guint>(targets.size()), &giveData,
                                    &dropOffer, offer.get()))
        offer.release();
}

}  // namespace talvor
