#pragma once

// Calendar feeds: the text rules, the parser and the store of a feed's events.
#include "Morvane/Logic/ICS/FeedEventStore.h"
#include "Morvane/Logic/ICS/ICSEvent.h"
#include "Morvane/Logic/ICS/ICSParser.h"
#include "Morvane/Logic/ICS/ICSText.h"
