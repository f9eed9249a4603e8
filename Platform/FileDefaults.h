#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "Morvane/JSON/JSONObject.h"
#include "Morvane/Runtime/MainLoop.h"
#include "Platform/Defaults.h"
#include "Platform/Files.h"
#include "Platform/Log.h"

namespace talvor {

// The preferences as one JSON object in a file: Booleans, numbers, texts and arrays as
// themselves, bytes as {"base64": "…"}; members of any other shape are kept as they are and
// read as none. Changes are written, atomically, once at the end of the main-loop turn that
// made them, and at destruction.
//
// A file that cannot be read as a JSON object is set aside under a name of its own
// ("defaults.json.damaged", then "…damaged-2" and so on), the preferences start empty, and
// `log` is told once. When it cannot even be set aside nothing is ever written over it.
class FileDefaults final : public Defaults {
public:
    FileDefaults(Files& files, std::filesystem::path file, morvane::MainLoop& loop, Log log);
    ~FileDefaults() override;
    FileDefaults(const FileDefaults&) = delete;
    FileDefaults& operator=(const FileDefaults&) = delete;

    [[nodiscard]] std::optional<Value> value(std::string_view key) const override;
    void set(std::string_view key, Value value) override;
    void remove(std::string_view key) override;

    // Writes the changes not yet written, if any.
    void save();

    // The name of the `n`th damaged copy of `file` set aside (from 1): "….damaged", then
    // "….damaged-2" and on.
    [[nodiscard]] static std::filesystem::path setAsideName(const std::filesystem::path& file, int n);

private:
    void load();
    void changed();

    Files& files_;
    const std::filesystem::path file_;
    morvane::MainLoop& loop_;
    Log log_;
    morvane::JSONObject values_;
    bool unsaved_ = false;
    bool saveQueued_ = false;
    bool writable_ = true;
    // The queued save holds this weakly: a save that comes after the object is gone does nothing.
    std::shared_ptr<FileDefaults*> self_ = std::make_shared<FileDefaults*>(this);
};

}  // namespace talvor
