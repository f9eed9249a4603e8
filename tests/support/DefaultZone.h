#pragma once

#include <memory>

#include <unicode/timezone.h>

namespace testsupport {

// Makes `name` the process's default zone (what "local time" means to the shell) for as long
// as it lives, then puts the previous one back.
class DefaultZone {
public:
    explicit DefaultZone(const char* name) : previous_(icu::TimeZone::createDefault()) {
        icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone(name));
    }
    ~DefaultZone() { icu::TimeZone::adoptDefault(previous_.release()); }
    DefaultZone(const DefaultZone&) = delete;
    DefaultZone& operator=(const DefaultZone&) = delete;

private:
    std::unique_ptr<icu::TimeZone> previous_;
};

// The process's zone as it is now (what a DefaultZone sets), for a test whose program zone is
// the process's.
inline std::shared_ptr<const icu::TimeZone> processZone() {
    return std::shared_ptr<const icu::TimeZone>(icu::TimeZone::createDefault());
}

}  // namespace testsupport
