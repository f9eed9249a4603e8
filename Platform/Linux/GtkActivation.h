#pragma once

#include <gtk/gtk.h>

#include "Platform/Activation.h"
#include "Platform/Linux/SignalConnection.h"

namespace talvor {

// The application's windows (the main window) leave the task bar while the policy is
// `accessory`, those opened later too; activating presents the first of them.
class GtkActivation final : public Activation {
public:
    explicit GtkActivation(GtkApplication* application);

    void setPolicy(Policy policy) override;
    void activate() override;

private:
    GtkApplication* application_;
    Policy policy_ = Policy::regular;
    SignalConnection windowAdded_;
};

}  // namespace talvor
