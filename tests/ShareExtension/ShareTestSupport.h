/*
 * Common ground for the share tests: a reader that turns a built URL back into its items, and a
 * fixture that runs the share controller against fakes in a temporary home. A test fills
 * request.items with providers from the fixture, gets a controller, passes it to run(), then reads
 * opened and log. The controller holds a pointer and lambdas into the fixture, so the fixture has
 * to stay in place and outlive it.
 */
#pragma once

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Morvane/Logic/WebURL/WebURL.h"
#include "Morvane/Runtime/MainLoop.h"
#include "ShareExtension/ShareViewController.h"
#include "tests/support/fixtures/TemporaryFolder.h"
#include "tests/support/services/CallLog.h"
#include "tests/support/services/FakeShare.h"

namespace talvor::sharetesting {

namespace fs = std::filesystem;
using Query = std::vector<std::pair<std::string, std::string>>;

// The query items of an "add" URL, each value percent-decoded.
inline Query queryOf(const std::string& url) {
    Query out;
    const auto start = url.find('?');
    if (start == std::string::npos) return out;
    std::size_t at = start + 1;
    // The bound is inclusive, so a trailing & or a bare ? gives one empty item. After the last
    // item, at is size + 1 and the loop stops.
    while (at <= url.size()) {
        auto end = url.find('&', at);
        if (end == std::string::npos) end = url.size();
        const std::string item = url.substr(at, end - at);
        const auto equals = item.find('=');
        std::string value;
        const std::string raw = equals == std::string::npos ? "" : item.substr(equals + 1);
        for (std::size_t i = 0; i < raw.size(); ++i) {
            // Decodes byte by byte, so %C3%A9 becomes the two UTF-8 bytes of é. A + stays a +, and
            // a % without two characters after it is kept as it is.
            if (raw[i] == '%' && i + 2 < raw.size()) {
                value += static_cast<char>(std::stoi(raw.substr(i + 1, 2), nullptr, 16));
                i += 2;
            } else {
                value += raw[i];
            }
        }
        out.emplace_back(item.substr(0, equals), value);
        at = end + 1;
    }
    return out;
}

// A share run on the virtual loop: a temporary home whose support folder holds the inbox,
// numbered folder names unless told otherwise, and the opened URLs in the log.
struct ShareFixture {
    // Has to be declared before log, which is built from it, as log has to be before request:
    // members are made in this order.
    morvane::MainLoop loop{morvane::MainLoop::Clock::virtualTime};
    testsupport::CallLog log{loop};
    testsupport::FakeShareRequest request{log};
    testsupport::TemporaryFolder home;
    int inFlight = 0;
    // Counts the names given out, F1 first, then F2, whether or not a folder is then made.
    int folders = 0;
    std::vector<std::shared_ptr<testsupport::FakeProvider>> providers;
    std::vector<std::string> opened;

    fs::path support() const { return home.path() / ".local" / "share" / "Talvor Planner"; }
    fs::path inbox() const { return support() / "Inbox"; }

    ShareViewController controller(bool withContext = true, bool withHome = true) {
        return ShareViewController({
            .context = withContext ? &request : nullptr,
            .supportFolder = withHome ? std::optional<fs::path>(support()) : std::nullopt,
            .newUUID = [this] { return "F" + std::to_string(++folders); },
            .open = [this](const std::string& url) { opened.push_back(url); },
        });
    }

    std::shared_ptr<testsupport::FakeProvider> provider(std::vector<std::string> types) {
        auto made = std::make_shared<testsupport::FakeProvider>(log, inFlight, std::move(types));
        providers.push_back(made);
        return made;
    }
    std::shared_ptr<testsupport::FakeProvider> fileProvider(const fs::path& path) {
        auto made = provider({"public.file-url"});
        made->item = SharedItem(SharedURL{morvane::WebURL::fileURL(path.native())});
        return made;
    }
    std::shared_ptr<testsupport::FakeProvider> linkProvider(const std::string& url) {
        auto made = provider({"public.url"});
        made->item = SharedItem(SharedURL{url});
        return made;
    }
    fs::path file(const std::string& name, const std::string& content = "x") {
        const fs::path path = home.path() / "Documents" / name;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }

    void run(ShareViewController& controller) {
        morvane::spawn(controller.send());
        loop.runUntilIdle();
        // Moves virtual time in up to 100 steps of 10, 1000 in all, and stops at the first opened
        // URL. A share whose loads take longer leaves opened empty.
        for (int step = 0; step < 100 && opened.empty(); ++step) loop.advance(morvane::MainLoop::Duration(10));
    }
};

}  // namespace talvor::sharetesting
