#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "App/Services/PlannerSnapshot.h"
#include "App/Services/PlannerSnapshotFields.h"
#include "Morvane/JSON/JSONParseError.h"
#include "Morvane/JSON/JSONPullReader.h"

namespace talvor {

namespace {

// The direct reading: each field read into its member as the pull reader comes to it. It
// answers only where the tree's reading would give the same snapshot, which it takes to hold
// while every key is plain ASCII (for which canonical equivalence is byte equality), no field
// repeats (where the last would win) and every field has its type; on anything else the reader
// declines and the text goes to the tree.
using Declined = morvane::JSONPullReader::Declined;

template <class T>
struct IsList : std::false_type {};
template <class T>
struct IsList<std::vector<T>> : std::true_type {};

// Reports whether `describe` knows the type; lists nothing.
struct NoFields {
    template <class T>
    void required(std::string_view, T&) {}
    template <class T>
    void optional(std::string_view, T&) {}
};

template <class T>
concept Described = requires(T& record, NoFields& fields) {
    snapshotFields::describe(record, fields);
};

class DirectReader {
public:
    explicit DirectReader(std::string_view text) : pull_(text) {}

    PlannerSnapshot snapshot() {
        PlannerSnapshot record;
        readRecord(record);
        pull_.skipSpace();
        if (!pull_.atEnd()) throw Declined{};
        return record;
    }

private:
    // One member of an object: reads the field under its key, if one is.
    struct Member {
        DirectReader& reader;
        std::string_view key;
        std::uint64_t& seen;
        std::size_t index = 0;
        bool matched = false;

        template <class T>
        [[gnu::always_inline]] void required(std::string_view name, T& out) {
            if (!take(name)) return;
            if (reader.pull_.null()) throw Declined{};
            reader.read(out);
        }
        template <class T>
        [[gnu::always_inline]] void optional(std::string_view name, T& out) {
            if (take(name) && !reader.pull_.null()) reader.read(out);
        }
        template <class T>
        [[gnu::always_inline]] void optional(std::string_view name, std::optional<T>& out) {
            if (!take(name) || reader.pull_.null()) return;
            // Assigned rather than emplaced: clang holds a nested aggregate not default-constructible here.
            out = T{};
            reader.read(*out);
        }
        // Whether this field is the member's; a field met twice leaves the text to the tree.
        // These are inlined, so that each comparison is with a key of known length.
        [[gnu::always_inline]] bool take(std::string_view name) {
            const std::size_t field = index++;
            if (matched || name.size() != key.size() || std::memcmp(name.data(), key.data(), name.size()) != 0)
                return false;
            if (field >= 64 || (seen & (std::uint64_t(1) << field))) throw Declined{};
            seen |= std::uint64_t(1) << field;
            matched = true;
            return true;
        }
    };
    // After the members: every required field was there.
    struct Present {
        std::uint64_t seen;
        std::size_t index = 0;

        template <class T>
        void required(std::string_view, T&) {
            if (!(seen & (std::uint64_t(1) << index++))) throw Declined{};
        }
        template <class T>
        void optional(std::string_view, T&) {
            ++index;
        }
    };

    template <class T>
    void read(T& out) {
        if constexpr (std::is_same_v<T, PlannerSnapshot::Text>) {
            pull_.text(out);
        } else if constexpr (std::is_same_v<T, bool>) {
            out = pull_.boolean();
        } else if constexpr (IsList<T>::value) {
            readList(out);
        } else if constexpr (Described<T>) {
            readRecord(out);
        } else {
            // Numbers and the rest as the tree reads them, from a tree of their own span.
            out = decoding::Reader<T>::read(pull_.value());
        }
    }

    template <class T>
    void readList(std::vector<T>& out) {
        pull_.skipSpace();
        if (!pull_.next('[')) throw Declined{};
        out.clear();
        pull_.skipSpace();
        if (pull_.next(']')) return;
        for (;;) {
            read(out.emplace_back());
            pull_.skipSpace();
            if (pull_.next(']')) return;
            if (!pull_.next(',')) throw Declined{};
        }
    }

    template <class Record>
    void readRecord(Record& record) {
        pull_.skipSpace();
        if (!pull_.next('{')) throw Declined{};
        std::uint64_t seen = 0;
        pull_.skipSpace();
        if (!pull_.next('}')) {
            std::string escaped;
            for (;;) {
                pull_.skipSpace();
                const std::string_view key = pull_.key(escaped);
                pull_.skipSpace();
                if (!pull_.next(':')) throw Declined{};
                Member member{*this, key, seen};
                snapshotFields::describe(record, member);
                if (!member.matched) pull_.skipValue();
                pull_.skipSpace();
                if (pull_.next('}')) break;
                if (!pull_.next(',')) throw Declined{};
            }
        }
        Present present{seen};
        snapshotFields::describe(record, present);
    }

    morvane::JSONPullReader pull_;
};

}  // namespace

std::optional<PlannerSnapshot> PlannerSnapshot::decodeDirectly(std::string_view json) {
    try {
        return DirectReader(json).snapshot();
    } catch (const Declined&) {
        return std::nullopt;
    } catch (const decoding::Failure&) {
        return std::nullopt;
    } catch (const morvane::JSONParseError&) {
        return std::nullopt;
    }
}

}  // namespace talvor
