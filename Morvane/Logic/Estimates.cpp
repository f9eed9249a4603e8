#include "Morvane/Logic/Estimates.h"

#include <algorithm>
#include <cmath>

#include "Morvane/JSON/JS.h"
#include "Morvane/JSON/JSStableSort.h"
#include "Morvane/Model/RecordReading.h"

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

// A row with the text it sorts by, so that each text is built once.
struct Keyed {
    std::string key;
    JSONValue row;
};

// Rows in the order they are taken, with the end of each run of equal ids (===), so that
// passing over the rows of the id left out takes one step per run, not one per row.
struct Ranked {
    std::vector<Keyed> rows;
    std::vector<std::size_t> runEnd;

    explicit Ranked(std::vector<Keyed> sorted) : rows(std::move(sorted)), runEnd(rows.size()) {
        for (std::size_t i = rows.size(); i-- > 0;) {
            // === is an equivalence on the ids it can match, so a run equals its first row.
            const bool joins = i + 1 < rows.size() && JS::strictEquals(rows[i].row["id"], rows[i + 1].row["id"]);
            runEnd[i] = joins ? runEnd[i + 1] : i + 1;
        }
    }

    // The first `count` rows whose "id" is not === exceptId.
    [[nodiscard]] std::vector<JSONValue> take(JS::Operand exceptId, std::int64_t count) const {
        std::vector<JSONValue> out;
        for (std::size_t i = 0; i < rows.size() && std::ssize(out) < count;) {
            if (JS::strictEquals(rows[i].row["id"], exceptId)) {
                i = runEnd[i];
            } else {
                out.push_back(rows[i++].row);
            }
        }
        return out;
    }
};

// Rows that all agree on the members a question compares, in document order; ranked on the
// first question that needs them.
struct Bucket {
    JSONValue::Array rows;
    std::optional<Ranked> ranked;
};

struct TypeAndClass {
    JS::Key type;
    JS::Key classId;
    friend bool operator==(const TypeAndClass&, const TypeAndClass&) = default;
};

struct TypeAndClassHash {
    std::size_t operator()(const TypeAndClass& key) const { return key.type.hash() * 31 + key.classId.hash(); }
};

// Reports: rows learnt from whatever the type and class.
bool isReport(const JSONValue& row) {
    return row.isObject() && !JS::truthy(row["studyFor"]) && positiveNumber(row["actualMinutes"]);
}

// The reports newest first: oldest first by the locale order of their "completedAt", else
// "dueDate", text (ties in document order), then turned round.
Ranked rankReports(const JSONValue::Array& rows) {
    std::vector<Keyed> kept;
    for (const JSONValue& row : rows) {
        const auto completedAt = row["completedAt"];
        const auto dueDate = row["dueDate"];
        std::string when = JS::truthy(completedAt) ? JS::toString(completedAt)
                           : JS::truthy(dueDate)   ? JS::toString(dueDate)
                                                   : std::string();
        kept.push_back({std::move(when), row});
    }
    auto sorted = jsStableSorted(kept, [](const Keyed& x, const Keyed& y) { return JS::localeCompare(x.key, y.key); });
    std::reverse(sorted.begin(), sorted.end());
    return Ranked(std::move(sorted));
}

// Preparation answers: rows whose "prep" is a key of prepStep.
bool isAnswer(const JSONValue& row) {
    const auto prep = row["prep"];
    return row.isObject() && prep && prep->stringValue() && prepStep().contains(*prep->stringValue());
}

// The answers newest first by the locale order of their "prepAt", else "dueDate", text (ties
// in document order).
Ranked rankAnswers(const JSONValue::Array& rows) {
    std::vector<Keyed> kept;
    for (const JSONValue& row : rows) {
        const auto prepAt = row["prepAt"];
        kept.push_back({JS::toString(JS::truthy(prepAt) ? prepAt : row["dueDate"]), row});
    }
    return Ranked(jsStableSorted(kept, [](const Keyed& x, const Keyed& y) { return JS::localeCompare(y.key, x.key); }));
}

const Ranked& ranked(Bucket& bucket, Ranked (*rank)(const JSONValue::Array&)) {
    if (!bucket.ranked) bucket.ranked.emplace(rank(bucket.rows));
    return *bucket.ranked;
}

// Answers of one class: those of tests, those of quizzes, and both together.
struct ClassAnswers {
    Bucket test, quiz, either;
};

// sessionDone by walking every session: JavaScript's + over each session's share, from 0.
double sessionSum(Member id, const JSONValue& plan) {
    const auto sessions = plan["sessions"];
    if (!sessions || !sessions->isArray()) return 0;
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

struct Index::Tables {
    JSONValue assignments;
    JSONValue plan;
    std::optional<std::unordered_map<TypeAndClass, Bucket, TypeAndClassHash>> reports;
    std::optional<std::unordered_map<JS::Key, ClassAnswers>> answers;
    std::optional<record::IdIndex> studyFor;
    // The minutes of the sessions that count, by "assignmentId", in session order.
    std::optional<std::unordered_map<JS::Key, JSONValue::Array>> doneMinutes;

    const JSONValue::Array& rows() const { return assignments.isArray() ? *assignments.arrayValue() : none(); }
    static const JSONValue::Array& none() {
        static const JSONValue::Array empty;
        return empty;
    }
};

Index::Index(const PlannerData& data) : tables_(std::make_unique<Tables>()) {
    // The document's own array, shared, not copied element by element.
    if (auto list = data["assignments"]; list && list->isArray()) tables_->assignments = *list;
    tables_->plan = data.plan();
}

Index::~Index() = default;
Index::Index(Index&&) noexcept = default;
Index& Index::operator=(Index&&) noexcept = default;

std::vector<JSONValue> Index::reportedRows(const std::optional<JSONValue>& type,
                                           const std::optional<JSONValue>& classId,
                                           const std::optional<JSONValue>& exceptId) const {
    if (!JS::truthy(classId)) return {};
    auto& reports = tables_->reports;
    if (!reports) {
        reports.emplace();
        for (const JSONValue& row : tables_->rows()) {
            if (!isReport(row)) continue;
            auto rowType = record::strictKey(row["type"]);
            auto rowClass = record::strictKey(row["classId"]);
            if (rowType && rowClass) (*reports)[{std::move(*rowType), std::move(*rowClass)}].rows.push_back(row);
        }
    }
    auto typeKey = record::strictKey(type);
    auto classKey = record::strictKey(classId);
    if (!typeKey || !classKey) return {};
    const auto found = reports->find({std::move(*typeKey), std::move(*classKey)});
    if (found == reports->end()) return {};
    auto rows = ranked(found->second, rankReports).take(exceptId, maxRows);
    std::reverse(rows.begin(), rows.end());
    return rows;
}

std::optional<AverageInfo> Index::averageInfo(const JSONValue& a) const {
    const auto rows = reportedRows(a["type"], a["classId"], a["id"]);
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

PrepFactor Index::prepFactor(const JSONValue& a) const {
    const auto type = a["type"];
    if (!a.isObject() || !isTextIn(type, prepTypes) || !JS::truthy(a["classId"])) return {};
    auto& answers = tables_->answers;
    if (!answers) {
        answers.emplace();
        for (const JSONValue& row : tables_->rows()) {
            if (!isAnswer(row)) continue;
            const auto rowType = row["type"];
            if (!isTextIn(rowType, prepTypes)) continue;
            auto rowClass = record::strictKey(row["classId"]);
            if (!rowClass) continue;
            ClassAnswers& of = (*answers)[std::move(*rowClass)];
            (text::equal(*rowType->stringValue(), prepTypes[0]) ? of.test : of.quiz).rows.push_back(row);
            of.either.rows.push_back(row);
        }
    }
    const auto classKey = record::strictKey(a["classId"]);
    const auto found = classKey ? answers->find(*classKey) : answers->end();
    if (found == answers->end()) return {};
    ClassAnswers& of = found->second;
    Bucket& sameType = text::equal(*type->stringValue(), prepTypes[0]) ? of.test : of.quiz;
    auto rows = ranked(sameType, rankAnswers).take(a["id"], prepWindow);
    if (rows.empty()) rows = ranked(of.either, rankAnswers).take(a["id"], prepWindow);
    if (rows.empty()) return {};
    double steps = 0;
    for (const JSONValue& row : rows) steps += prepStep().at(*row["prep"]->stringValue());
    const double factor = std::clamp(1 + steps, 0.7, 1.6);
    return {factor, std::ssize(rows)};
}

double Index::minutes(const JSONValue& a) const {
    if (!isAuto(a)) return raw(a);
    const auto learned = averageInfo(a);
    const double estimate = learned ? learned->exact : raw(a);
    return roundToFive(estimate * prepFactor(a).factor, 10);
}

double Index::sessionDone(const std::optional<JSONValue>& a) const {
    if (!a) return 0;
    auto& doneMinutes = tables_->doneMinutes;
    if (!doneMinutes) {
        doneMinutes.emplace();
        const auto sessions = tables_->plan["sessions"];
        for (const JSONValue& session : record::elements(sessions)) {
            if (!session.isObject() || !JS::truthy(session["done"])) continue;
            const auto sessionMinutes = session["minutes"];
            auto owner = record::strictKey(session["assignmentId"]);
            if (owner && JS::truthy(sessionMinutes)) (*doneMinutes)[std::move(*owner)].push_back(*sessionMinutes);
        }
    }
    const auto id = (*a)["id"];
    const auto key = record::strictKey(id);
    const auto found = key ? doneMinutes->find(*key) : doneMinutes->end();
    if (found == doneMinutes->end()) return 0;
    // While the sum is a number, the other sessions' 0 changes nothing and only the ones that
    // count matter; once it turns into text, every later session appends, so walk them all.
    JSONValue total(0);
    for (const JSONValue& sessionMinutes : found->second) {
        total = JS::add(total, sessionMinutes);
        if (total.stringValue()) return sessionSum(id, tables_->plan);
    }
    return JS::toNumber(total);
}

double Index::logged(const JSONValue& a) const {
    return sessionDone(a) + done(a);
}

double Index::remaining(const JSONValue& a) const {
    const double d = minutes(a) - (sessionDone(a) + done(a));
    return d >= 0 ? d : 0;
}

bool Index::hasStudyPlan(const std::optional<JSONValue>& a) const {
    if (!JS::truthy(a)) return false;
    auto& studyFor = tables_->studyFor;
    if (!studyFor) studyFor.emplace(tables_->rows(), "studyFor");
    return studyFor->contains((*a)["id"]);
}

double Index::work(const JSONValue& a) const {
    if (hasStudyPlan(a) || isInClass(a)) return 0;
    return remaining(a);
}

std::vector<JSONValue> reportedRows(const std::optional<JSONValue>& type, const std::optional<JSONValue>& classId,
                                    const std::optional<JSONValue>& exceptId, const PlannerData& data) {
    return Index(data).reportedRows(type, classId, exceptId);
}

std::optional<AverageInfo> averageInfo(const JSONValue& a, const PlannerData& data) {
    return Index(data).averageInfo(a);
}

PrepFactor prepFactor(const JSONValue& a, const PlannerData& data) {
    return Index(data).prepFactor(a);
}

double minutes(const JSONValue& a, const PlannerData& data) {
    return Index(data).minutes(a);
}

double done(const std::optional<JSONValue>& a) {
    if (auto own = positiveNumber(member(a, "doneMinutes"))) return JS::round(*own);
    return 0;
}

double sessionDone(const std::optional<JSONValue>& a, const PlannerData& data) {
    return Index(data).sessionDone(a);
}

double logged(const JSONValue& a, const PlannerData& data) {
    return Index(data).logged(a);
}

double remaining(const JSONValue& a, const PlannerData& data) {
    return Index(data).remaining(a);
}

bool hasStudyPlan(const std::optional<JSONValue>& a, const PlannerData& data) {
    return Index(data).hasStudyPlan(a);
}

bool isInClass(const std::optional<JSONValue>& a) {
    return a && a->isObject() && JS::truthy((*a)["inClass"]);
}

double work(const JSONValue& a, const PlannerData& data) {
    return Index(data).work(a);
}

bool worthStudyPlan(const std::optional<JSONValue>& a) {
    return a && a->isObject() && isTextIn((*a)["type"], cramTypes);
}

}  // namespace morvane::Estimates
