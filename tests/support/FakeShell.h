#pragma once

// The recording fakes of the platform's services, for the shell's tests on the virtual loop, in
// one include. Each writes the calls it gets to one shared CallLog and answers from what the
// test scripted.

#include "tests/support/FakeActivation.h"
#include "tests/support/FakeDefaults.h"
#include "tests/support/FakeFiles.h"
#include "tests/support/FakeProcesses.h"
#include "tests/support/FakeWebView.h"
#include "tests/support/FakeWindows.h"
