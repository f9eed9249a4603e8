/*
 * Tracks the opacity of rows, the fill of ticks and the Undo bar as timed transitions. Changes go
 * through Fade::to, which picks the curve and notes when it ends; the queries then read a value
 * for a given moment without altering anything. Rows and ticks have a map entry only once
 * something has moved them, and a missing entry means at rest. The caller passes the time each
 * call and runs settle to drop finished entries.
 */
#include "App/MenuBar/UpNextFades.h"

#include <algorithm>

namespace talvor {

namespace {

constexpr motion::Timing kTick{0.15, motion::kEaseOut}, kExpiry{0.2, motion::kEaseOut}, kRow{0.25, motion::kEaseInOut};

}  // namespace

motion::Timing UpNextFades::timing(Change change, bool reduceMotion) {
    switch (change) {
        case Change::tick:
            return kTick;
        case Change::expiry:
            return kExpiry;
        case Change::hide:
        case Change::undo:
            break;
    }
    return reduceMotion ? motion::Timing{} : kRow;
}

void UpNextFades::Fade::to(double target, Change change, double now, bool reduceMotion) {
    // A repeated request for the same target keeps the running curve and its end; starting again
    // would stretch the fade with each call.
    if (value.target() == target) return;  // already on its way there
    const motion::Timing how = timing(change, reduceMotion);
    value.to(target, now, how);
    // A hide at 10 s without reduced motion ends at 10.25 s.
    end = now + how.seconds;
    followsMotion = change == Change::hide || change == Change::undo;
}

void UpNextFades::move(std::map<std::string, Fade>& fades, const std::string& id, double from, double to, Change change,
                       double now, bool reduceMotion) {
    auto found = fades.find(id);
    // `from` counts only when the id has no entry yet. A row caught halfway through hiding turns
    // back from there and does not jump to 0 first.
    if (found == fades.end()) found = fades.emplace(id, Fade{motion::Transition(from)}).first;
    found->second.to(to, change, now, reduceMotion);
}

void UpNextFades::row(const std::string& id, double from, double to, Change change, double now, bool reduceMotion) {
    move(rows_, id, from, to, change, now, reduceMotion);
}

void UpNextFades::fill(const std::string& id, double from, double to, Change change, double now, bool reduceMotion) {
    move(fills_, id, from, to, change, now, reduceMotion);
}

void UpNextFades::bar(double to, Change change, double now, bool reduceMotion) {
    bar_.to(to, change, now, reduceMotion);
}

double UpNextFades::row(const std::string& id, double now) const {
    const auto found = rows_.find(id);
    // A row that has finished hiding reads its final value until settle drops the entry, then 1.
    // The caller must therefore skip hidden rows itself.
    return found == rows_.end() ? 1 : found->second.value.at(now);
}

bool UpNextFades::rowFading(const std::string& id, double now) const {
    const auto found = rows_.find(id);
    return found != rows_.end() && !found->second.value.settled(now);
}

double UpNextFades::fill(const std::string& id, double still, double now) const {
    const auto found = fills_.find(id);
    // Once settled, the caller's `still` wins over the entry's own end value, so the result is
    // right whether or not settle has run.
    return found == fills_.end() || found->second.value.settled(now) ? still : found->second.value.at(now);
}

void UpNextFades::settle(double now, bool reduceMotion, const std::set<std::string>& listed) {
    // Erasing an entry is enough to end its fade, since the queries fall back to the resting
    // value.
    for (auto* fades : {&rows_, &fills_})
        std::erase_if(*fades, [&](const auto& entry) {
            return !listed.contains(entry.first) || entry.second.value.settled(now) ||
                   (reduceMotion && entry.second.followsMotion);
        });
    // The bar has no entry to erase, so it is moved straight to its target.
    if (reduceMotion && bar_.followsMotion) bar_.value.jump(bar_.value.target());
}

std::optional<double> UpNextFades::nextEnd(double now) const {
    std::optional<double> next;
    const auto consider = [&](const Fade& fade) {
        // value_or makes the first moving fade compare with itself. With ends at 10.15 and 10.25
        // and now at 10, the result is 0.15.
        if (!fade.value.settled(now)) next = std::min(next.value_or(fade.end - now), fade.end - now);
    };
    for (const auto* fades : {&rows_, &fills_})
        for (const auto& [id, fade] : *fades) consider(fade);
    consider(bar_);
    return next;
}

}  // namespace talvor
