#pragma once

#include <functional>
#include <string>
#include <vector>

#include <gio/gio.h>

#include "Platform/AppActions.h"
#include "Platform/Linux/SignalConnection.h"

namespace talvor {

// The actions of the program's GApplication, exported on the session bus with it; an integer
// parameter is a GVariant "i", a text one an "s", a boolean one a "b", an integer and a text
// "(is)". Lives as long as the application.
class GioAppActions final : public AppActions {
public:
    explicit GioAppActions(GActionMap* map) : map_(map) {}
    ~GioAppActions() override;
    GioAppActions(const GioAppActions&) = delete;
    GioAppActions& operator=(const GioAppActions&) = delete;

    void add(const std::string& name, Parameter parameter, std::function<void(Value value)> handler) override;

private:
    GActionMap* map_;
    std::vector<std::string> names_;
    std::vector<SignalConnection> activations_;
};

}  // namespace talvor
