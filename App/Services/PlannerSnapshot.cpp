#include "App/Services/PlannerSnapshot.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

#include <unicode/gregocal.h>
#include <unicode/timezone.h>

#include "Morvane/JSON/JSONParseError.h"
#include "Morvane/JSON/JSONParser.h"
#include "Morvane/JSON/Text.h"
#include "Morvane/Model/RecordReading.h"
#include "Platform/Clock.h"

namespace talvor {

using decoding::optional;
using decoding::required;

namespace {

// Each record's fields, once for both readings: `fields.required(key, member)` for a present,
// non-null value of the member's type, `fields.optional(key, member)` for one that missing or
// null leaves at its default.
template <class Fields>
void describe(PlannerSnapshot::Class& record, Fields& fields) {
    fields.required("id", record.id);
    fields.required("name", record.name);
    fields.required("color", record.color);
}

template <class Fields>
void describe(PlannerSnapshot::Item& record, Fields& fields) {
    fields.required("id", record.id);
    fields.required("title", record.title);
    fields.required("dueDate", record.dueDate);
    fields.required("classId", record.classId);
}

template <class Fields>
void describe(PlannerSnapshot::Timer::Choice& record, Fields& fields) {
    fields.required("id", record.id);
    fields.required("title", record.title);
}

template <class Fields>
void describe(PlannerSnapshot::Timer& record, Fields& fields) {
    fields.required("state", record.state);
    fields.required("running", record.running);
    fields.required("secs", record.secs);
    fields.required("total", record.total);
    fields.required("endAt", record.endAt);
    fields.required("classId", record.classId);
    fields.required("sessionTitle", record.sessionTitle);
    fields.required("kind", record.kind);
    fields.optional("ringing", record.ringing);
    fields.optional("canMore", record.canMore);
    fields.optional("mine", record.mine);
    fields.optional("asgnId", record.asgnId);
    fields.optional("asgnTitle", record.asgnTitle);
    fields.optional("asgnChoices", record.asgnChoices);
    fields.optional("music", record.music);
}

template <class Fields>
void describe(PlannerSnapshot::Preset& record, Fields& fields) {
    fields.required("mins", record.mins);
    fields.required("label", record.label);
}

template <class Fields>
void describe(PlannerSnapshot::ScheduleDay::Block& record, Fields& fields) {
    fields.required("kind", record.kind);
    fields.required("s", record.s);
    fields.required("e", record.e);
    fields.required("title", record.title);
    fields.required("color", record.color);
    fields.required("done", record.done);
    fields.required("classId", record.classId);
    fields.required("assignmentId", record.assignmentId);
}

template <class Fields>
void describe(PlannerSnapshot::ScheduleDay& record, Fields& fields) {
    fields.required("date", record.date);
    fields.required("labels", record.labels);
    fields.required("items", record.items);
}

template <class Fields>
void describe(PlannerSnapshot::SessionReminder& record, Fields& fields) {
    fields.required("id", record.id);
    fields.required("at", record.at);
    fields.required("title", record.title);
    fields.required("body", record.body);
}

template <class Fields>
void describe(PlannerSnapshot::NextSession& record, Fields& fields) {
    fields.required("id", record.id);
    fields.required("title", record.title);
    fields.required("start", record.start);
    fields.required("end", record.end);
    fields.required("minutes", record.minutes);
    fields.required("className", record.className);
}

template <class Fields>
void describe(PlannerSnapshot::Goal& record, Fields& fields) {
    fields.required("id", record.id);
    fields.required("title", record.title);
}

template <class Fields>
void describe(PlannerSnapshot& record, Fields& fields) {
    fields.required("signedIn", record.signedIn);
    fields.required("locked", record.locked);
    fields.optional("booting", record.booting);
    fields.optional("account", record.account);
    fields.required("classes", record.classes);
    fields.required("dueToday", record.dueToday);
    fields.required("next", record.next);
    fields.optional("items", record.items);
    fields.optional("doneIds", record.doneIds);
    fields.required("timer", record.timer);
    fields.optional("presets", record.presets);
    fields.required("focusMins", record.focusMins);
    fields.optional("schedule", record.schedule);
    fields.optional("notificationsOn", record.notificationsOn);
    fields.optional("sessionReminders", record.sessionReminders);
    fields.optional("nextSession", record.nextSession);
    fields.optional("streak", record.streak);
    fields.optional("goals", record.goals);
}

// The fields read from a parsed object, in the order `describe` lists them.
struct TreeFields {
    const morvane::JSONObject& object;

    template <class T>
    void required(std::string_view key, T& out) {
        decoding::required(object, key, out);
    }
    template <class T>
    void optional(std::string_view key, T& out) {
        decoding::optional(object, key, out);
    }
};

template <class Record>
Record fromTree(const morvane::JSONObject& object) {
    Record record;
    TreeFields fields{object};
    describe(record, fields);
    return record;
}

// The direct reading: the text walked once, front to back, each field read into its member
// as it comes, without the tree. It answers only where the tree's reading would give the same
// snapshot, which it takes to hold while every key is plain ASCII (for which canonical
// equivalence is byte equality), no field repeats (where the last would win) and every field
// has its type; on anything else it throws Unsure and the text goes to the tree. Values it
// does not read itself (escaped texts, numbers, the streak, unknown members) it checks by
// parsing their own span, so the text it accepts is text the parser accepts.
struct Unsure {};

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
    describe(record, fields);
};

class DirectReader {
public:
    explicit DirectReader(std::string_view text) : at_(text.data()), end_(text.data() + text.size()) {}

    PlannerSnapshot snapshot() {
        PlannerSnapshot record;
        readRecord(record);
        skipSpace();
        if (at_ != end_) throw Unsure{};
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
            if (reader.null()) throw Unsure{};
            reader.read(out);
        }
        template <class T>
        [[gnu::always_inline]] void optional(std::string_view name, T& out) {
            if (take(name) && !reader.null()) reader.read(out);
        }
        template <class T>
        [[gnu::always_inline]] void optional(std::string_view name, std::optional<T>& out) {
            if (take(name) && !reader.null()) reader.read(out.emplace());
        }
        // Whether this field is the member's; a field met twice leaves the text to the tree.
        // These are inlined, so that each comparison is with a key of known length.
        [[gnu::always_inline]] bool take(std::string_view name) {
            const std::size_t field = index++;
            if (matched || name.size() != key.size() || std::memcmp(name.data(), key.data(), name.size()) != 0)
                return false;
            if (field >= 64 || (seen & (std::uint64_t(1) << field))) throw Unsure{};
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
            if (!(seen & (std::uint64_t(1) << index++))) throw Unsure{};
        }
        template <class T>
        void optional(std::string_view, T&) {
            ++index;
        }
    };

    template <class T>
    void read(T& out) {
        if constexpr (std::is_same_v<T, PlannerSnapshot::Text>) {
            readText(out);
        } else if constexpr (std::is_same_v<T, bool>) {
            skipSpace();
            if (word("true")) {
                out = true;
            } else if (word("false")) {
                out = false;
            } else {
                throw Unsure{};
            }
        } else if constexpr (IsList<T>::value) {
            readList(out);
        } else if constexpr (Described<T>) {
            readRecord(out);
        } else {
            // Numbers and the rest as the tree reads them, from a tree of their own span.
            out = decoding::Reader<T>::read(morvane::JSONParser::parse(extent()));
        }
    }

    template <class T>
    void readList(std::vector<T>& out) {
        skipSpace();
        if (!next('[')) throw Unsure{};
        out.clear();
        skipSpace();
        if (next(']')) return;
        for (;;) {
            read(out.emplace_back());
            skipSpace();
            if (next(']')) return;
            if (!next(',')) throw Unsure{};
        }
    }

    template <class Record>
    void readRecord(Record& record) {
        skipSpace();
        if (!next('{')) throw Unsure{};
        std::uint64_t seen = 0;
        skipSpace();
        if (!next('}')) {
            std::string escaped;
            for (;;) {
                skipSpace();
                const std::string_view key = readKey(escaped);
                skipSpace();
                if (!next(':')) throw Unsure{};
                Member member{*this, key, seen};
                describe(record, member);
                if (!member.matched) span();
                skipSpace();
                if (next('}')) break;
                if (!next(',')) throw Unsure{};
            }
        }
        Present present{seen};
        describe(record, present);
    }

    // A key that is ASCII once its escapes are read.
    std::string_view readKey(std::string& escaped) {
        bool ascii = true;
        const char* const stop = plainRun(ascii);
        if (stop != end_ && *stop == '"' && ascii) {
            const std::string_view key(at_ + 1, std::size_t(stop - at_ - 1));
            at_ = stop + 1;
            return key;
        }
        escaped = textOf(extent());
        if (!morvane::text::isASCII(escaped)) throw Unsure{};
        return escaped;
    }

    void readText(PlannerSnapshot::Text& out) {
        skipSpace();
        bool ascii = true;
        const char* const stop = plainRun(ascii);
        // Plain well-formed bytes stand for themselves, as the parser keeps them.
        if (stop != end_ && *stop == '"' && (ascii || morvane::text::isWellFormedUTF8({at_ + 1, stop}))) {
            out.assign(at_ + 1, stop);
            at_ = stop + 1;
            return;
        }
        out = textOf(extent());
    }

    static std::string textOf(std::string_view literal) {
        std::optional<std::string> text = morvane::JSONParser::parse(literal).stringValue();
        if (!text) throw Unsure{};
        return std::move(*text);
    }

    // From an opening quote at `at_`, the first byte that a string cannot hold as it stands
    // (a quote, a backslash or a control), or the end; `ascii` says whether the bytes before it are.
    const char* plainRun(bool& ascii) const {
        if (at_ == end_ || *at_ != '"') throw Unsure{};
        const char* p = at_ + 1;
        std::uint64_t high = 0;
        constexpr std::uint64_t kOnes = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;
        while (end_ - p >= 8) {
            std::uint64_t bytes;
            std::memcpy(&bytes, p, 8);
            const auto zeroIn = [](std::uint64_t v) { return (v - kOnes) & ~v & kHigh; };
            const std::uint64_t control = (bytes - kOnes * 0x20) & ~bytes & kHigh;
            const std::uint64_t stops = control | zeroIn(bytes ^ (kOnes * '"')) | zeroIn(bytes ^ (kOnes * '\\'));
            if (stops && std::endian::native == std::endian::little) {
                // The lowest flag is the first stop (a borrow marks only bytes after it).
                const int before = std::countr_zero(stops) / 8;
                if (before) high |= bytes << (64 - 8 * before);
                ascii = (high & kHigh) == 0;
                return p + before;
            }
            if (stops) break;
            high |= bytes;
            p += 8;
        }
        for (; p != end_; ++p) {
            const auto c = static_cast<unsigned char>(*p);
            if (c == '"' || c == '\\' || c < 0x20) break;
            high |= c;
        }
        ascii = (high & kHigh) == 0;
        return p;
    }

    // The next value's span, which the parser accepts on its own; past it.
    std::string_view span() {
        const std::string_view value = extent();
        // Plain texts are valid as they stand; anything else must parse.
        if (value.front() != '"' || value.find('\\') != std::string_view::npos) {
            (void)morvane::JSONParser::parse(value);
        } else {
            for (const char c : value)
                if (static_cast<unsigned char>(c) < 0x20) throw Unsure{};
        }
        return value;
    }

    // The next value's bytes, as far as they go, and past them; none empty.
    std::string_view extent() {
        skipSpace();
        const char* const start = at_;
        if (at_ == end_) throw Unsure{};
        switch (*at_) {
            case '"':
                skipString();
                break;
            case '[':
            case '{': {
                // Deep nesting is the tree's to judge: the parser limits it from the text's top.
                int depth = 0;
                do {
                    if (at_ == end_) throw Unsure{};
                    const char c = *at_;
                    if (c == '"') {
                        skipString();
                        continue;
                    }
                    if (c == '[' || c == '{') {
                        if (++depth > 64) throw Unsure{};
                    } else if (c == ']' || c == '}') {
                        --depth;
                    }
                    ++at_;
                } while (depth > 0);
                break;
            }
            case 't':
            case 'f':
            case 'n':
                while (at_ != end_ && *at_ >= 'a' && *at_ <= 'z') ++at_;
                break;
            default:
                while (at_ != end_ && ((*at_ >= '0' && *at_ <= '9') || *at_ == '-' || *at_ == '+' || *at_ == '.' ||
                                       *at_ == 'e' || *at_ == 'E'))
                    ++at_;
        }
        if (at_ == start) throw Unsure{};
        return {start, std::size_t(at_ - start)};
    }

    // Past a string's closing quote, escapes stepped over.
    void skipString() {
        for (++at_; at_ != end_; ++at_) {
            if (*at_ == '\\') {
                if (++at_ == end_) break;
            } else if (*at_ == '"') {
                ++at_;
                return;
            }
        }
        throw Unsure{};
    }

    bool null() {
        skipSpace();
        return at_ != end_ && *at_ == 'n' && word("null");
    }
    bool word(std::string_view text) {
        if (std::size_t(end_ - at_) < text.size() || std::string_view(at_, text.size()) != text) return false;
        at_ += text.size();
        return true;
    }
    bool next(char c) {
        if (at_ == end_ || *at_ != c) return false;
        ++at_;
        return true;
    }
    void skipSpace() {
        while (at_ != end_ && (*at_ == ' ' || *at_ == '\n' || *at_ == '\r' || *at_ == '\t')) ++at_;
    }

    const char* at_;
    const char* const end_;
};

}  // namespace

PlannerSnapshot::Class PlannerSnapshot::Class::decode(const morvane::JSONObject& object) {
    return fromTree<Class>(object);
}

PlannerSnapshot::Item PlannerSnapshot::Item::decode(const morvane::JSONObject& object) {
    return fromTree<Item>(object);
}

PlannerSnapshot::Timer::Choice PlannerSnapshot::Timer::Choice::decode(const morvane::JSONObject& object) {
    return fromTree<Choice>(object);
}

PlannerSnapshot::Timer PlannerSnapshot::Timer::decode(const morvane::JSONObject& object) {
    return fromTree<Timer>(object);
}

PlannerSnapshot::Preset PlannerSnapshot::Preset::decode(const morvane::JSONObject& object) {
    return fromTree<Preset>(object);
}

PlannerSnapshot::ScheduleDay::Block PlannerSnapshot::ScheduleDay::Block::decode(const morvane::JSONObject& object) {
    return fromTree<Block>(object);
}

PlannerSnapshot::ScheduleDay PlannerSnapshot::ScheduleDay::decode(const morvane::JSONObject& object) {
    return fromTree<ScheduleDay>(object);
}

PlannerSnapshot::SessionReminder PlannerSnapshot::SessionReminder::decode(const morvane::JSONObject& object) {
    return fromTree<SessionReminder>(object);
}

PlannerSnapshot::NextSession PlannerSnapshot::NextSession::decode(const morvane::JSONObject& object) {
    return fromTree<NextSession>(object);
}

PlannerSnapshot::Goal PlannerSnapshot::Goal::decode(const morvane::JSONObject& object) {
    return fromTree<Goal>(object);
}

PlannerSnapshot PlannerSnapshot::decode(const morvane::JSONObject& object) {
    return fromTree<PlannerSnapshot>(object);
}

std::optional<PlannerSnapshot> PlannerSnapshot::decode(std::string_view json) {
    if (auto snapshot = decodeDirectly(json)) return snapshot;
    return decoding::fromJSON<PlannerSnapshot>(json);
}

std::optional<PlannerSnapshot> PlannerSnapshot::decodeDirectly(std::string_view json) {
    try {
        return DirectReader(json).snapshot();
    } catch (const Unsure&) {
        return std::nullopt;
    } catch (const decoding::Failure&) {
        return std::nullopt;
    } catch (const morvane::JSONParseError&) {
        return std::nullopt;
    }
}

namespace {

// Reads fixed-width fields left to right; any mismatch fails the whole reading.
struct Scanner {
    std::string_view text;
    std::size_t at = 0;

    bool digits(int count, int& out) {
        if (text.size() - at < static_cast<std::size_t>(count)) return false;
        out = 0;
        for (int i = 0; i < count; ++i) {
            char c = text[at + i];
            if (c < '0' || c > '9') return false;
            out = out * 10 + (c - '0');
        }
        at += count;
        return true;
    }
    bool literal(char c) {
        if (at >= text.size() || text[at] != c) return false;
        ++at;
        return true;
    }
    bool done() const { return at == text.size(); }
};

struct Fields {
    int year = 0, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    std::int64_t nanos = 0;
};

bool readDate(Scanner& scan, Fields& f) {
    if (!scan.digits(4, f.year) || !scan.literal('-') || !scan.digits(2, f.month) || !scan.literal('-') ||
        !scan.digits(2, f.day))
        return false;
    if (f.month < 1 || f.month > 12 || f.day < 1) return false;
    static constexpr int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (f.year % 4 == 0 && f.year % 100 != 0) || f.year % 400 == 0;
    return f.day <= lengths[f.month - 1] + (f.month == 2 && leap ? 1 : 0);
}

bool readTime(Scanner& scan, Fields& f, bool seconds) {
    if (!scan.literal('T') || !scan.digits(2, f.hour) || !scan.literal(':') || !scan.digits(2, f.minute)) return false;
    if (seconds && (!scan.literal(':') || !scan.digits(2, f.second))) return false;
    return f.hour < 24 && f.minute < 60 && f.second < 60;
}

// Days from 1970-01-01 to the proleptic Gregorian date.
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// Seconds and nanoseconds since 1970 as an instant; none beyond the years its nanosecond count
// holds (1678 to 2262), where a due date would wrap round into another century.
std::optional<PlannerSnapshot::Instant> instantAt(std::int64_t seconds, std::int64_t nanos) {
    static_assert(std::is_same_v<PlannerSnapshot::Instant::duration, std::chrono::nanoseconds>);
    std::int64_t count = 0;
    if (__builtin_mul_overflow(seconds, 1'000'000'000, &count) || __builtin_add_overflow(count, nanos, &count))
        return std::nullopt;
    return PlannerSnapshot::Instant(std::chrono::nanoseconds(count));
}

std::optional<PlannerSnapshot::Instant> internetDateTime(std::string_view text, bool fraction) {
    Scanner scan{text};
    Fields f;
    if (!readDate(scan, f) || !readTime(scan, f, true)) return std::nullopt;
    if (fraction) {
        if (!scan.literal('.')) return std::nullopt;
        int count = 0;
        std::int64_t scale = 100'000'000;
        while (!scan.done() && text[scan.at] >= '0' && text[scan.at] <= '9') {
            if (count < 9) f.nanos += (text[scan.at] - '0') * scale, scale /= 10;
            ++count;
            ++scan.at;
        }
        if (count == 0) return std::nullopt;
    }
    int offsetMinutes = 0;
    if (!scan.literal('Z')) {
        int sign = scan.literal('+') ? 1 : scan.literal('-') ? -1 : 0;
        int hours = 0, minutes = 0;
        if (sign == 0 || !scan.digits(2, hours) || !scan.literal(':') || !scan.digits(2, minutes) || hours > 23 ||
            minutes > 59)
            return std::nullopt;
        offsetMinutes = sign * (hours * 60 + minutes);
    }
    if (!scan.done()) return std::nullopt;
    std::int64_t seconds =
        daysFromCivil(f.year, f.month, f.day) * 86400 + f.hour * 3600 + f.minute * 60 + f.second - offsetMinutes * 60;
    return instantAt(seconds, f.nanos);
}

// `calendar` is made when the text has a local form's digits, once for all the texts read.
std::optional<PlannerSnapshot::Instant> localDateTime(std::string_view text, const icu::TimeZone& zone,
                                                      std::unique_ptr<icu::GregorianCalendar>& calendar) {
    // The four local patterns, longest first; each must take the whole text.
    for (int form = 0; form < 4; ++form) {
        Scanner scan{text};
        Fields f;
        if (!readDate(scan, f)) return std::nullopt;
        if (form < 3 && !readTime(scan, f, form < 2)) continue;
        if (form == 0) {
            int millis = 0;
            if (!scan.literal('.') || !scan.digits(3, millis)) continue;
            f.nanos = millis * 1'000'000LL;
        }
        if (!scan.done()) continue;
        UErrorCode status = U_ZERO_ERROR;
        if (!calendar) {
            calendar = std::make_unique<icu::GregorianCalendar>(zone, status);
            if (U_FAILURE(status)) {
                calendar.reset();
                return std::nullopt;
            }
            // A wall time that a clock change repeats is its first occurrence, as in JavaScript.
            calendar->setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);
        }
        calendar->clear();
        calendar->set(f.year, f.month - 1, f.day, f.hour, f.minute, f.second);
        calendar->set(UCAL_MILLISECOND, static_cast<int32_t>(f.nanos / 1'000'000));
        const UDate millis = calendar->getTime(status);
        if (U_FAILURE(status) || !std::isfinite(millis)) return std::nullopt;
        const auto whole = static_cast<std::int64_t>(std::floor(millis / 1000));
        return instantAt(whole, (static_cast<std::int64_t>(millis) - whole * 1000) * 1'000'000);
    }
    return std::nullopt;
}

}  // namespace

PlannerSnapshot::DueReader::DueReader(const icu::TimeZone& zone) : zone_(zone) {}

PlannerSnapshot::DueReader::~DueReader() = default;

std::optional<PlannerSnapshot::Instant> PlannerSnapshot::DueReader::parse(std::string_view text) {
    if (auto instant = internetDateTime(text, true)) return instant;
    if (auto instant = internetDateTime(text, false)) return instant;
    return localDateTime(text, zone_, calendar_);
}

bool PlannerSnapshot::DueReader::hasTime(Instant due) const {
    // The zone's offset at that instant, as a calendar reads its hour and minute.
    const auto millis =
        static_cast<UDate>(std::chrono::duration_cast<std::chrono::milliseconds>(due.time_since_epoch()).count());
    UErrorCode status = U_ZERO_ERROR;
    std::int32_t raw = 0, dst = 0;
    zone_.getOffset(millis, false, raw, dst, status);
    if (U_FAILURE(status)) return false;
    constexpr double kMinutesADay = 1440, kLastMinute = 23 * 60 + 59;
    const double minute = std::floor((millis + raw + dst) / 60'000);
    return minute - kMinutesADay * std::floor(minute / kMinutesADay) != kLastMinute;
}

std::optional<PlannerSnapshot::Instant> PlannerSnapshot::parseDue(std::string_view text, const icu::TimeZone& zone) {
    return DueReader(zone).parse(text);
}

std::optional<PlannerSnapshot::Instant> PlannerSnapshot::parseDue(std::string_view text) {
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
    return parseDue(text, *zone);
}

bool PlannerSnapshot::Item::hasTime(const icu::TimeZone& zone) const {
    DueReader reader(zone);
    const auto due = reader.parse(dueDate);
    return due && reader.hasTime(*due);
}

bool PlannerSnapshot::Item::hasTime() const {
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
    return hasTime(*zone);
}

std::int64_t PlannerSnapshot::secondsLeft(Instant now) const {
    if (!timer.running) return morvane::record::saturatedWholeNumber(timer.secs);
    const double nowMillis = since1970::milliseconds(now);
    double left = std::ceil((timer.endAt - nowMillis) / 1000);
    return left < 0 ? 0 : morvane::record::saturatedWholeNumber(left);
}

std::optional<std::string> PlannerSnapshot::className(std::string_view classId) const {
    for (const Class& entry : classes)
        if (morvane::text::equal(entry.id, classId)) return std::string(entry.name);
    return std::nullopt;
}

}  // namespace talvor
