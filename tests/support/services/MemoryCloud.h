#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <exception>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Morvane/Cloud/CloudDocument.h"
#include "Morvane/Cloud/CloudError.h"
#include "Morvane/Logic/Dates/ICUTimeZone.h"
#include "Morvane/Logic/PlannerContext.h"
#include "Morvane/Runtime/MainLoop.h"
#include "Morvane/Runtime/OneShotEvent.h"
#include "Morvane/Runtime/Sleep.h"
#include "Morvane/Runtime/Task.h"
#include "tests/support/fixtures/TestContext.h"

namespace testsupport {

// An account's cloud document in memory, for engine tests on the virtual clock. It keeps an
// update-time counter and checks commit preconditions as the service does; each operation can
// take a virtual delay, be held until released, or fail as scripted; every call is logged
// with the loop time at which it arrived.
class MemoryCloud : public morvane::CloudDocument {
public:
    enum class Op { get, commit, patch, remove };
    struct Call {
        Op op;
        std::int64_t at;  // loop milliseconds
        morvane::FieldWrites writes;
    };

    explicit MemoryCloud(morvane::MainLoop& loop) : loop_(loop) {}

    // ---- The document ----
    [[nodiscard]] const morvane::RemoteDocument& document() const { return document_; }
    // Replaces the whole document with these fields, as another writer would.
    void setFields(std::unordered_map<std::string, morvane::JSONValue> fields) {
        document_.fields = std::move(fields);
        document_.exists = true;
        document_.updateTime = nextTime();
    }
    // Changes one field (none deletes it), as another writer would.
    void setField(const std::string& name, std::optional<morvane::JSONValue> value) {
        if (value) {
            document_.fields[name] = std::move(*value);
        } else {
            document_.fields.erase(name);
        }
        document_.exists = true;
        document_.updateTime = nextTime();
    }
    void removeDocument() { document_ = morvane::RemoteDocument(); }

    // ---- Scripting ----
    void setDelay(Op op, std::chrono::milliseconds delay) { delays_[op] = delay; }
    // Calls of `op` arriving from now on wait until `release`.
    void hold(Op op) { gates_[op] = morvane::OneShotEvent<>(); }
    void release(Op op) {
        if (const auto gate = gates_.find(op); gate != gates_.end()) {
            gate->second.complete();
            gates_.erase(gate);
        }
    }
    // The next call of `op` fails with this, after its delay and hold.
    void failNext(Op op, std::exception_ptr failure) { failures_[op].push_back(std::move(failure)); }
    void failNext(Op op, const morvane::CloudError& error) { failNext(op, std::make_exception_ptr(error)); }
    // While set, every call fails `offline` (after its delay and hold).
    void setOffline(bool offline) { offline_ = offline; }
    // The next commit lands, but its answer is lost: it fails `offline`.
    void landNextCommitThenFailOffline() { loseNextAnswer_ = true; }

    // ---- The log ----
    [[nodiscard]] const std::vector<Call>& calls() const { return calls_; }
    [[nodiscard]] std::size_t count(Op op) const {
        std::size_t n = 0;
        for (const Call& call : calls_) n += call.op == op;
        return n;
    }
    [[nodiscard]] std::vector<std::int64_t> times(Op op) const {
        std::vector<std::int64_t> at;
        for (const Call& call : calls_) {
            if (call.op == op) at.push_back(call.at);
        }
        return at;
    }
    // The writes of the last call of `op`; none logged: no writes.
    [[nodiscard]] morvane::FieldWrites lastWrites(Op op) const {
        for (auto call = calls_.rbegin(); call != calls_.rend(); ++call) {
            if (call->op == op) return call->writes;
        }
        return {};
    }
    void clearLog() { calls_.clear(); }

    // ---- CloudDocument ----
    morvane::Task<morvane::RemoteDocument> get() override {
        log(Op::get, {});
        morvane::Task<void> waiting = pause(Op::get);
        co_await std::move(waiting);
        throwIfScripted(Op::get);
        co_return document_;
    }

    morvane::Task<void> commit(morvane::FieldWrites writes, morvane::RemoteDocument base) override {
        log(Op::commit, writes);
        morvane::Task<void> waiting = pause(Op::commit);
        co_await std::move(waiting);
        throwIfScripted(Op::commit);
        const bool unchanged = base.exists && base.updateTime
                                   ? document_.exists && document_.updateTime == base.updateTime
                                   : !document_.exists;
        if (!unchanged) throw morvane::CloudError(morvane::CloudError::Conflict{});
        apply(writes);
        if (std::exchange(loseNextAnswer_, false)) throw morvane::CloudError(morvane::CloudError::Offline{});
    }

    morvane::Task<void> patch(morvane::FieldWrites writes) override {
        log(Op::patch, writes);
        morvane::Task<void> waiting = pause(Op::patch);
        co_await std::move(waiting);
        throwIfScripted(Op::patch);
        apply(writes);
    }

    morvane::Task<void> deleteDocument() override {
        log(Op::remove, {});
        morvane::Task<void> waiting = pause(Op::remove);
        co_await std::move(waiting);
        throwIfScripted(Op::remove);
        removeDocument();
    }

private:
    std::string nextTime() { return "t" + std::to_string(++updates_); }

    void log(Op op, morvane::FieldWrites writes) { calls_.push_back(Call{op, loop_.now().count(), std::move(writes)}); }

    morvane::Task<void> pause(Op op) {
        if (const auto delay = delays_.find(op); delay != delays_.end() && delay->second.count() > 0) {
            const bool slept = co_await morvane::sleep(delay->second);
            (void)slept;
        }
        // Only the hold in place now: one placed after this call arrived holds later calls.
        if (const auto gate = gates_.find(op); gate != gates_.end()) {
            const morvane::OneShotEvent<> waitFor = gate->second;
            co_await waitFor;
        }
    }

    void throwIfScripted(Op op) {
        if (offline_) throw morvane::CloudError(morvane::CloudError::Offline{});
        auto& queue = failures_[op];
        if (queue.empty()) return;
        const std::exception_ptr failure = queue.front();
        queue.pop_front();
        std::rethrow_exception(failure);
    }

    void apply(const morvane::FieldWrites& writes) {
        if (writes.empty()) return;
        for (const auto& [name, write] : writes) {
            if (write.isDelete()) {
                document_.fields.erase(name);
            } else {
                document_.fields[name] = *write.newValue();
            }
        }
        document_.exists = true;
        document_.updateTime = nextTime();
    }

    morvane::MainLoop& loop_;
    morvane::RemoteDocument document_;
    std::uint64_t updates_ = 0;
    std::map<Op, std::chrono::milliseconds> delays_;
    std::map<Op, morvane::OneShotEvent<>> gates_;
    std::map<Op, std::deque<std::exception_ptr>> failures_;
    bool loseNextAnswer_ = false;
    bool offline_ = false;
    std::vector<Call> calls_;
};

// A planner context whose clock follows the loop's: `start` plus the loop's time.
inline morvane::PlannerContext loopContext(morvane::MainLoop& loop, double start, std::string_view zone = "UTC") {
    auto issued = std::make_shared<int>(0);
    return morvane::PlannerContext{datesIn(zone), [&loop, start] { return start + double(loop.now().count()); },
                                   [issued] { return "id" + std::to_string(++*issued); }};
}

}  // namespace testsupport
