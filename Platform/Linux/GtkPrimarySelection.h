#pragma once

#include "Platform/Selection.h"

namespace talvor {

// The X PRIMARY selection through GTK's clipboard: the owner is asked for text without
// waiting; GTK hands it over as UTF-8.
class GtkPrimarySelection final : public Selection {
public:
    void requestText(std::function<void(std::optional<std::string>)> done) override;
};

}  // namespace talvor
