#pragma once

// The ICU zone classes the date headers name, declared without ICU's own headers, so a file
// that only passes a zone along compiles without them. Sources that call a zone include
// <unicode/timezone.h> themselves.
#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class TimeZone;
class BasicTimeZone;
U_NAMESPACE_END
