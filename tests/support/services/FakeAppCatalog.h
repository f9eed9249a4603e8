#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Platform/AppCatalog.h"
#include "tests/support/services/CallLog.h"

// Recording fakes of the installed applications and the application chooser.
namespace testsupport {

// Installed: the keys of `icons` and `installed`; an icon of "" cannot be drawn.
class FakeAppCatalog final : public talvor::AppCatalog {
public:
    explicit FakeAppCatalog(CallLog& log) : log_(log) {}

    std::set<std::string> installed;
    std::map<std::string, std::string> icons;

    bool isInstalled(const std::string& bundleId) const override {
        return installed.contains(bundleId) || icons.contains(bundleId);
    }
    std::optional<std::string> iconPNG(const std::string& bundleId, int size) const override {
        log_.add("catalog.icon " + bundleId + " " + std::to_string(size));
        const auto found = icons.find(bundleId);
        if (found == icons.end() || found->second.empty()) return std::nullopt;
        return found->second;
    }

private:
    CallLog& log_;
};

// Answers with `chosen`, or cancels when it is none.
class FakeAppChooser final : public talvor::AppChooser {
public:
    explicit FakeAppChooser(CallLog& log) : log_(log) {}

    std::optional<std::vector<talvor::AppCatalog::App>> chosen;

    std::optional<std::vector<talvor::AppCatalog::App>> choose(const std::string& confirmText) override {
        log_.add("chooser.choose " + confirmText);
        return chosen;
    }

private:
    CallLog& log_;
};

}  // namespace testsupport
