#pragma once

#include <string>

namespace talvor {

// The user's store of secrets, read only. Callable from any thread.
class Keychain {
public:
    struct Lookup {
        // `failed`: the store refused or answered with something that is not bytes.
        enum class Status { found, noItem, failed } status = Status::noItem;
        std::string data;  // the item's bytes when found
    };

    virtual ~Keychain() = default;

    // The one generic-password item filed under `service`, whatever its account.
    [[nodiscard]] virtual Lookup genericPassword(const std::string& service) const = 0;
};

// Linux keeps no item from the program's earlier home: every lookup finds none.
class HeadlessKeychain final : public Keychain {
public:
    [[nodiscard]] Lookup genericPassword(const std::string&) const override { return {}; }
};

}  // namespace talvor
