#pragma once

#include "Platform/SystemBeep.h"

namespace talvor {

// The display's bell.
class GdkBeep final : public SystemBeep {
public:
    void beep() override;
};

}  // namespace talvor
