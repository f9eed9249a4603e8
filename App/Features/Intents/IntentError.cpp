/*
 * Words each intent failure as the sentence the student sees, built once at construction so that
 * what() can return a pointer into the error itself without building text.
 */
#include "App/Features/Intents/IntentError.h"

#include "App/Services/UnreachableText.h"

namespace talvor {
namespace {

std::string sentenceOf(IntentError::Kind kind, const std::string& payload) {
    switch (kind) {
        case IntentError::Kind::alreadyDone:
            return "\u201C" + payload + "\u201D is already done.";
        case IntentError::Kind::couldNotRead:
            return payload;
        case IntentError::Kind::notReady:
            return "Talvor Planner isn\u2019t signed in yet. Open it and sign in first.";
        case IntentError::Kind::timerRunning:
            return "A timer is already running. End or discard it first.";
        case IntentError::Kind::noClass:
            return "Add a class in Planner first.";
        case IntentError::Kind::unreachable:
            return kUnreachableSentence;
    }
    return payload;
}

}  // namespace

// The sentence is made from the members, not the parameter, which has been moved from by then.
// This relies on `kind_` and `payload_` being declared before `sentence_`.
IntentError::IntentError(Kind kind, std::string payload)
    : kind_(kind), payload_(std::move(payload)), sentence_(sentenceOf(kind_, payload_)) {}

}  // namespace talvor
