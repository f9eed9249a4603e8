#pragma once

#include <gtk/gtk.h>

#include "Platform/NotePanel.h"

namespace talvor {

// The note as an undecorated GTK window: above others, on every workspace, centred, and
// mapped without taking the focus. Made on first show, hidden (not destroyed) on close, so
// that a button may close the note from its own click.
class GtkNotePanel final : public NotePanel {
public:
    GtkNotePanel() = default;
    ~GtkNotePanel() override;
    GtkNotePanel(const GtkNotePanel&) = delete;
    GtkNotePanel& operator=(const GtkNotePanel&) = delete;

    void show(NoteView view) override;
    void setDetail(const std::string& detail) override;
    void close() override;

private:
    GtkWidget* window_ = nullptr;
    GtkWidget* detail_ = nullptr;
    double detailPoints_ = 12;
};

}  // namespace talvor
