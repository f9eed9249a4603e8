#pragma once

#include <optional>
#include <string>
#include <utility>

#include "App/Web/OpenedFiles.h"
#include "Platform/WebView.h"

namespace testsupport {

// The page asked straight through a view, as the web host's door asks a page of any state:
// for tests that have a view and no host.
inline morvane::Task<std::optional<talvor::WebView::Result>> askedOf(talvor::WebView& view, std::string body,
                                                                     morvane::JSONObject arguments) {
    co_return co_await view.call(std::move(body), std::move(arguments));
}

inline talvor::OpenedFiles::AskPage askingView(talvor::WebView& view) {
    return [&view](std::string body, morvane::JSONObject arguments) {
        return askedOf(view, std::move(body), std::move(arguments));
    };
}

}  // namespace testsupport
