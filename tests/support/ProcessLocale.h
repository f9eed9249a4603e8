#pragma once

#include <clocale>
#include <cstdlib>
#include <optional>
#include <string>

#include "tests/support/TestPaths.h"

namespace testsupport {

// The locales the build makes for the tests (localeDir()): two that write a decimal comma and
// the one whose case rules differ from ASCII's.
inline constexpr const char* kDecimalCommaLocales[] = {"de_DE.UTF-8", "fr_FR.UTF-8"};
inline constexpr const char* kTurkishLocale = "tr_TR.UTF-8";

// The whole process in `name`, as a program's setlocale(LC_ALL, "") puts it there under
// LC_ALL=`name`, the locale found among the build's through LOCPATH; back in the locale it was
// in, with the environment as it was, when the value goes. A test checks set(): a locale that
// cannot be set fails the test, never skips it.
class ProcessLocale {
public:
    explicit ProcessLocale(const std::string& name)
        : before_(std::setlocale(LC_ALL, nullptr)), locPath_(saved("LOCPATH")), lcAll_(saved("LC_ALL")) {
        ::setenv("LOCPATH", localeDir().c_str(), 1);
        ::setenv("LC_ALL", name.c_str(), 1);
        set_ = std::setlocale(LC_ALL, "") != nullptr;
    }
    ~ProcessLocale() {
        restore("LOCPATH", locPath_);
        restore("LC_ALL", lcAll_);
        if (!std::setlocale(LC_ALL, before_.c_str())) std::setlocale(LC_ALL, "C");
    }
    ProcessLocale(const ProcessLocale&) = delete;
    ProcessLocale& operator=(const ProcessLocale&) = delete;

    bool set() const { return set_; }
    // The locale's decimal point, as printf writes it now.
    static std::string decimalPoint() { return std::localeconv()->decimal_point; }

private:
    static std::optional<std::string> saved(const char* name) {
        const char* value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    }
    static void restore(const char* name, const std::optional<std::string>& value) {
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }

    std::string before_;
    std::optional<std::string> locPath_, lcAll_;
    bool set_ = false;
};

}  // namespace testsupport
