#pragma once

// The recording fakes of the platform's services, for the shell's tests on the virtual loop, in
// one include. Each writes the calls it gets to one shared CallLog and answers from what the
// test scripted.

#include "tests/support/program/FakeWebView.h"
#include "tests/support/services/FakeActivation.h"
#include "tests/support/services/FakeDefaults.h"
#include "tests/support/services/FakeFiles.h"
#include "tests/support/services/FakeProcesses.h"
#include "tests/support/services/FakeWindows.h"
