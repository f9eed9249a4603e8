#pragma once

// Export files of the planner document: iCalendar, CSV and JSON.
#include "Morvane/Logic/Exports/ExportFile.h"
#include "Morvane/Logic/Exports/ICalExport.h"
#include "Morvane/Logic/Exports/TableExports.h"
