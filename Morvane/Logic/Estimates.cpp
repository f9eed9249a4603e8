#include "Morvane/Logic/Estimates.h"

#include <algorithm>
#include <cmath>

#include "Morvane/JSON/JS.h"
#include "Morvane/JSON/JSStableSort.h"

namespace morvane::Estimates {
namespace {

using Member = OptionalRef<const JSONValue>;

Member member(const std::optional<JSONValue>& record, std::string_view key) {
    return record ? (*record)[key] : Member();
}

// JS.round(x / 5) * 5, and the limit when that is not above it (NaN included).
double roundToFive(double x, double limit) {
    const double rounded = JS::round(x / 5) * 5;
    return rounded > limit ? rounded : limit;
}

// The value when it is a finite number above 0.
std::optional<double> positiveNumber(Member value) {
    if (!value) return std::nullopt;
    const auto number = value->numberValue();
    if (number && *number > 0) return number;
    return std::nullopt;
}

template <std::size_t N>
bool isTextIn(Member value, const std::array<std::string_view, N>& list) {
    if (!value) return false;
    const auto found = value->stringValue();
    return found &&
           std::any_of(list.begin(), list.end(), [&](std::string_view entry) { return text::equal(*found, entry); });
}

// The base figure: base of String(type) (else "assignment") times prio of String(priority)
// (else 1), rounded to five with limit 10.
double baseFigure(Member type, Member priority) {
    double minutes = base().at("assignment");
    if (type) {
        if (auto found = base().find(JS::toString(type)); found != base().end()) minutes = found->second;
    }
    double factor = 1;
    if (priority) {
        if (auto found = prio().find(JS::toString(priority)); found != prio().end()) factor = found->second;
    }
    return roundToFive(factor * minutes, 10);
}

const JSONValue::Array& assignmentsOf(const PlannerData& data) {
    static const JSONValue::Array none;
    if (auto list = data["assignments"]; list && list->isArray()) return *list->arrayValue();
    return none;
}

// A row with the text it sorts by, so that each text is built once.
struct Keyed {
    std::string key;
    JSONValue row;
};

std::vector<JSONValue> rowsOf(const std::vector<Keyed>& keyed) {
    std::vector<JSONValue> rows;
    rows.reserve(keyed.size());
    for (const Keyed& entry : keyed) rows.push_back(entry.row);
    return rows;
}

// The newest preparation answers in a's class that the filter accepts, newest first.
template <typename Filter>
std::vector<JSONValue> latestAnswers(const JSONValue& a, const PlannerData& data, Filter accepts) {
    std::vector<Keyed> kept;
    for (const JSONValue& row : assignmentsOf(data)) {
        if (JS::strictEquals(row["id"], a["id"]) || !row.isObject()) continue;
        const auto prep = row["prep"];
        if (!prep || !prep->stringValue() || !prepStep().contains(*prep->stringValue())) continue;
        if (!JS::strictEquals(row["classId"], a["classId"]) || !accepts(row)) continue;
        const auto prepAt = row["prepAt"];
        kept.push_back({JS::toString(JS::truthy(prepAt) ? prepAt : row["dueDate"]), row});
    }
    auto sorted = jsStableSorted(kept, [](const Keyed& x, const Keyed& y) { return JS::localeCompare(y.key, x.key); });
    if (std::ssize(sorted) > prepWindow) sorted.resize(prepWindow);
    return rowsOf(sorted);
}

}  // namespace

const NumberTable& base() {
    static const NumberTable table = {{"test", 120},    {"quiz", 45},       {"essay", 150}, {"project", 180},
                                      {"homework", 40}, {"assignment", 45}, {"other", 30}};
    return table;
}

const NumberTable& prio() {
    static const NumberTable table = {{"high", 1.35}, {"medium", 1}, {"low", 0.75}, {"none", 1}};
    return table;
}

const NumberTable& prepStep() {
    static const NumberTable table = {{"more", 0.2}, {"right", 0}, {"less", -0.15}};
    return table;
}

double raw(const std::optional<JSONValue>& a) {
    if (auto own = positiveNumber(member(a, "estMinutes"))) return JS::round(*own);
    return baseFigure(member(a, "type"), member(a, "priority"));
}

bool isAuto(const std::optional<JSONValue>& a) {
    return !(a && a->isObject() && positiveNumber((*a)["estMinutes"]));
}

std::vector<JSONValue> reportedRows(const std::optional<JSONValue>& type, const std::optional<JSONValue>& classId,
                                    const std::optional<JSONValue>& exceptId, const PlannerData& data) {
    if (!JS::truthy(classId)) return {};
    std::vector<Keyed> kept;
    for (const JSONValue& row : assignmentsOf(data)) {
        if (!row.isObject() || JS::strictEquals(row["id"], exceptId) || JS::truthy(row["studyFor"])) continue;
        if (!JS::strictEquals(row["type"], type) || !JS::strictEquals(row["classId"], classId)) continue;
        if (!positiveNumber(row["actualMinutes"])) continue;
        const auto completedAt = row["completedAt"];
        const auto dueDate = row["dueDate"];
        std::string when = JS::truthy(completedAt) ? JS::toString(completedAt)
                           : JS::truthy(dueDate)   ? JS::toString(dueDate)
                                                   : std::string();
        kept.push_back({std::move(when), row});
    }
    auto sorted = jsStableSorted(kept, [](const Keyed& x, const Keyed& y) { return JS::localeCompare(x.key, y.key); });
    if (std::ssize(sorted) > maxRows) sorted.erase(sorted.begin(), sorted.end() - maxRows);
    return rowsOf(sorted);
}

std::optional<AverageInfo> averageInfo(const JSONValue& a, const PlannerData& data) {
    const auto rows = reportedRows(a["type"], a["classId"], a["id"], data);
    if (rows.empty()) return std::nullopt;
    // Only type and priority: the record's own estimate never enters the prior.
    const double prior = baseFigure(a["type"], a["priority"]);
    const std::size_t n = rows.size();
    std::vector<double> m(n), w(n);
    for (std::size_t k = 0; k < n; ++k) {
        m[k] = *rows[k]["actualMinutes"]->numberValue();
        w[k] = std::pow(decay, static_cast<double>(n - 1 - k));
    }
    // Each report against the weighted mean of the others (the prior for a single report);
    // at most maxRows rows, so the leave-one-out sums are taken directly.
    double S = 0, W = 0;
    for (std::size_t i = 0; i < n; ++i) {
        double sum = 0, weights = 0;
        for (std::size_t j = 0; j < n; ++j) {
            if (j == i) continue;
            sum += w[j] * m[j];
            weights += w[j];
        }
        const double reference = weights == 0 ? prior : sum / weights;
        const double capped = outlierCap * reference < m[i] ? outlierCap * reference : m[i];
        W += w[i];
        S += w[i] * capped;
    }
    const double avg = S / W;
    const double exact = (priorWeight * prior + avg * static_cast<double>(n)) / (static_cast<double>(n) + priorWeight);
    return AverageInfo{exact, roundToFive(exact, 5), roundToFive(avg, 5), static_cast<std::int64_t>(n), prior};
}

PrepFactor prepFactor(const JSONValue& a, const PlannerData& data) {
    const auto type = a["type"];
    if (!a.isObject() || !isTextIn(type, prepTypes) || !JS::truthy(a["classId"])) return {};
    auto rows = latestAnswers(a, data, [&](const JSONValue& row) { return JS::strictEquals(row["type"], type); });
    if (rows.empty())
        rows = latestAnswers(a, data, [](const JSONValue& row) { return isTextIn(row["type"], prepTypes); });
    if (rows.empty()) return {};
    double steps = 0;
    for (const JSONValue& row : rows) steps += prepStep().at(*row["prep"]->stringValue());
    const double factor = std::clamp(1 + steps, 0.7, 1.6);
    return {factor, std::ssize(rows)};
}

double minutes(const JSONValue& a, const PlannerData& data) {
    if (!isAuto(a)) return raw(a);
    const auto learned = averageInfo(a, data);
    const double estimate = learned ? learned->exact : raw(a);
    return roundToFive(estimate * prepFactor(a, data).factor, 10);
}

double done(const std::optional<JSONValue>& a) {
    if (auto own = positiveNumber(member(a, "doneMinutes"))) return JS::round(*own);
    return 0;
}

double sessionDone(const std::optional<JSONValue>& a, const PlannerData& data) {
    if (!a) return 0;
    const JSONValue plan = data.plan();
    const auto sessions = plan["sessions"];
    if (!sessions || !sessions->isArray()) return 0;
    const auto id = (*a)["id"];
    const JSONValue zero(0);
    JSONValue total(0);
    for (const JSONValue& session : *sessions->arrayValue()) {
        const bool counts =
            session.isObject() && JS::truthy(session["done"]) && JS::strictEquals(session["assignmentId"], id);
        const auto sessionMinutes = session["minutes"];
        total = JS::add(total, counts && JS::truthy(sessionMinutes) ? JS::Operand(sessionMinutes) : JS::Operand(zero));
    }
    return JS::toNumber(total);
}

double logged(const JSONValue& a, const PlannerData& data) {
    return sessionDone(a, data) + done(a);
}

double remaining(const JSONValue& a, const PlannerData& data) {
    const double d = minutes(a, data) - (sessionDone(a, data) + done(a));
    return d >= 0 ? d : 0;
}

bool hasStudyPlan(const std::optional<JSONValue>& a, const PlannerData& data) {
    if (!JS::truthy(a)) return false;
    const auto id = (*a)["id"];
    const auto& rows = assignmentsOf(data);
    return std::any_of(rows.begin(), rows.end(),
                       [&](const JSONValue& row) { return JS::strictEquals(row["studyFor"], id); });
}

bool isInClass(const std::optional<JSONValue>& a) {
    return a && a->isObject() && JS::truthy((*a)["inClass"]);
}

double work(const JSONValue& a, const PlannerData& data) {
    if (hasStudyPlan(a, data) || isInClass(a)) return 0;
    return remaining(a, data);
}

bool worthStudyPlan(const std::optional<JSONValue>& a) {
    return a && a->isObject() && isTextIn((*a)["type"], cramTypes);
}

}  // namespace morvane::Estimates
