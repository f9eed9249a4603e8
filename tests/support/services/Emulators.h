#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>

namespace testsupport {

// Where the test command started the local identity and document emulators. The addresses come
// from TALVOR_AUTH_EMULATOR and TALVOR_FIRESTORE_EMULATOR ("127.0.0.1:port"), else from the
// env file that the CTest fixture wrote into TALVOR_EMULATOR_DIR. Missing both is a failure of
// the run, never a skip.
struct Emulators {
    std::string host = "127.0.0.1";
    int authPort = 0;
    int firestorePort = 0;
    std::string project;

    static const Emulators& get() {
        static const Emulators found = locate();
        if (found.authPort == 0 || found.firestorePort == 0) {
            throw std::runtime_error(
                "the cloud emulators are not running: run the tests through scripts/test or ctest (which start them)");
        }
        return found;
    }

private:
    static int portOf(const std::string& address) {
        const std::size_t colon = address.rfind(':');
        return colon == std::string::npos ? 0 : std::atoi(address.c_str() + colon + 1);
    }

    static Emulators locate() {
        std::map<std::string, std::string> values;
        for (const char* name : {"TALVOR_AUTH_EMULATOR", "TALVOR_FIRESTORE_EMULATOR", "TALVOR_EMULATOR_PROJECT"}) {
            if (const char* value = std::getenv(name)) values[name] = value;
        }
        if (!values.contains("TALVOR_AUTH_EMULATOR")) {
            if (const char* dir = std::getenv("TALVOR_EMULATOR_DIR")) {
                std::ifstream file(std::string(dir) + "/env");
                for (std::string line; std::getline(file, line);) {
                    const std::size_t equals = line.find('=');
                    if (equals != std::string::npos) values[line.substr(0, equals)] = line.substr(equals + 1);
                }
            }
        }
        Emulators emulators;
        emulators.authPort = portOf(values["TALVOR_AUTH_EMULATOR"]);
        emulators.firestorePort = portOf(values["TALVOR_FIRESTORE_EMULATOR"]);
        emulators.project =
            values.contains("TALVOR_EMULATOR_PROJECT") ? values["TALVOR_EMULATOR_PROJECT"] : "demo-talvor";
        return emulators;
    }
};

}  // namespace testsupport
