/*
 * Shows accounts, the cloud document, encryption, local storage and merging on a planner document
 * that the caller keeps unchanged. The account part talks to emulators named by environment
 * variables: a coroutine signs up, signs in and cleans up while a main loop drives it, and the
 * document part runs inside it with the refreshed session. Sealing and merging need no network and
 * run straight through.
 */
#include "examples/CloudDemo.h"

#include <sys/stat.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "Morvane/Cloud/AuthError.h"
#include "Morvane/Cloud/CloudError.h"
#include "Morvane/Cloud/FirebaseAuthREST.h"
#include "Morvane/Cloud/FirestoreREST.h"
#include "Morvane/Cloud/FirestoreValue.h"
#include "Morvane/Crypto/CryptoRecord.h"
#include "Morvane/JSON/JSONParser.h"
#include "Morvane/JSON/JSONWriter.h"
#include "Morvane/Logic/FocusLog.h"
#include "Morvane/Logic/Mutations/PlannerMutations.h"
#include "Morvane/Logic/PlannerLogic.h"
#include "Morvane/Runtime/MainLoop.h"
#include "Morvane/Sync/LocalStore.h"
#include "Morvane/Sync/SyncMerge/SyncMerge.h"

using namespace morvane;

namespace demo {
namespace {

// Commits the planner as a new cloud document, reads it back, tries a second commit and deletes
// it. The parameters are taken by value because a coroutine's frame keeps such copies while it is
// suspended.
Task<void> documentRoundTrip(FirebaseAuthREST auth, AuthSession session, PlannerData data) {
    auto tokens = std::make_shared<TokenProvider>(auth, std::nullopt, session);
    FirestoreREST document(auth.config(), session.uid, tokens);
    FieldWrites writes;
    for (const auto& [key, value] : data.values) writes.emplace(key, FieldWrite::value(value));
    co_await document.commit(writes, RemoteDocument::missing());
    const RemoteDocument stored = co_await document.get();
    std::cout << "the cloud document holds " << stored.fields.size() << " fields, updated "
              << stored.updateTime.value_or("(never)") << "\n";
    try {
        // The base still says the document is missing, though the commit above has created it, so
        // this write conflicts.
        co_await document.commit(writes, RemoteDocument::missing());
    } catch (const CloudError& error) {
        std::cout << "a write on a stale base is refused: " << error.what() << "\n";
    }
    co_await document.deleteDocument();
}

// Runs the life of a throwaway account, from sign-up to deletion. The loop comes by reference, so
// it must outlive this task; showAccount keeps it on its stack until run returns.
Task<void> accountRoundTrip(FirebaseAuthREST auth, PlannerData data, bool withDocument, MainLoop& loop) {
    // The time makes the address new on each run. The cast picks the integer overload of
    // std::to_string; the floating-point ones would add decimals and are marked deprecated in
    // cmake/LocaleFree.h.
    const std::string email = "demo-" + std::to_string(static_cast<long long>(auth.now())) + "@example.com";
    try {
        const AuthSession created = co_await auth.signUp(email, "demo-secret", std::string(" Demo Student "));
        std::cout << "signed up " << *created.email << " as \"" << created.displayName.value_or("") << "\"\n";
        const AuthSession signedIn = co_await auth.signIn(email, "demo-secret");
        const AuthSession refreshed = co_await auth.refresh(signedIn);
        std::cout << "signed in and refreshed; the token lasts "
                  << static_cast<long long>((refreshed.expiresAt - auth.now()) / 60000) << " more minutes\n";
        // This refusal is expected, so it is caught here; in the outer catch it would skip the
        // document and the account's deletion.
        try {
            co_await auth.signIn(email, "not-the-password");
        } catch (const AuthError& error) {
            std::cout << "a wrong password says: " << error.message << "\n";
        }
        if (withDocument) co_await documentRoundTrip(auth, refreshed, std::move(data));
        co_await auth.deleteAccount(refreshed.idToken);
    } catch (const std::exception& error) {
        std::cout << "the identity emulator refused: " << error.what() << "\n";
    }
    // Placed after the try so that a refusal gets here too; this is what ends loop.run() in
    // showAccount.
    loop.stop();
}

}  // namespace

// Without TALVOR_AUTH_EMULATOR it only prints how refusals are worded and returns; with it, the
// account round trip runs, including the document if TALVOR_FIRESTORE_EMULATOR is also set.
// Without the latter, a sample value is shown in its typed form.
void showAccount(const PlannerData& data) {
    const char* emulator = std::getenv("TALVOR_AUTH_EMULATOR");
    const char* documents = std::getenv("TALVOR_FIRESTORE_EMULATOR");
    if (documents == nullptr) {
        // Firestore types whole numbers and fractions apart, so the sample has one of each.
        const JSONValue sample = JSONParser::parse(R"({"done":false,"minutes":45,"share":0.5,"tags":["exam"]})");
        std::cout << "typed for the cloud: " << FirestoreValue::wireText(FirestoreValue::encode(sample)) << "\n";
    }
    if (emulator == nullptr) {
        for (const char* refusal :
             {"EMAIL_EXISTS", "INVALID_PASSWORD", "WEAK_PASSWORD : Password should be at least 6 characters"}) {
            const AuthError error = AuthError::from(refusal);
            std::cout << error.code << " -> " << error.message << "\n";
        }
        return;
    }
    const std::string address(emulator);
    // Splits at the last colon: "host:9099" gives "host" and 9099. std::stoll throws if no number
    // follows.
    FirebaseConfig config = FirebaseConfig::emulator(address.substr(0, address.rfind(':')), "demo-talvor");
    config.authEmulatorPort = std::stoll(address.substr(address.rfind(':') + 1));
    if (documents != nullptr) {
        // Only the port is read here; the host part is dropped.
        const std::string documentAddress(documents);
        config.firestoreEmulatorPort = std::stoll(documentAddress.substr(documentAddress.rfind(':') + 1));
    }
    MainLoop loop(MainLoop::Clock::real);
    spawn(accountRoundTrip(FirebaseAuthREST(config), data, documents != nullptr, loop));
    loop.run();
}

// Turns encryption on for a made-up passphrase (few rounds, so it is quick), seals the
// "notes" field, opens it again with the recovery code, and saves the document to a store
// in a temporary folder, listing its files and their permissions.
void showSealing(const PlannerData& data) {
    const auto created = CryptoRecord::create("demo passphrase", 1000);
    std::string notes;
    // A document without notes seals an empty object.
    JSONWriter::write(data["notes"].value_or(JSONValue(JSONObject())), notes);
    const std::string sealed = PlannerCrypto::encryptField(notes, created.masterKey);
    // The key comes back out of the record through the recovery code, not from created.masterKey,
    // so the text printed below proves that path. No key prints "(no)".
    const auto key = created.record.unlock(created.recoveryCode, CryptoRecord::Which::recovery);
    std::cout << "\nEncryption on. Recovery code: " << created.recoveryCode
              << "\n  notes sealed: " << sealed.substr(0, 40)
              << "...\n  opened with the code: " << (key ? PlannerCrypto::decryptField(sealed, *key) : "(no)") << "\n";
    // mkdtemp replaces the six X's in place, so it needs a writable string; when it fails, the
    // storage part is skipped.
    std::string root = (std::filesystem::temp_directory_path() / "talvor-demo-XXXXXX").string();
    if (!::mkdtemp(root.data())) return;
    {
        // The inner scope destroys the store before its folder is removed.
        LocalStore store(root, "demo-user");
        store.saveCache(data);
        store.setPending(true);
        store.saveDeviceKey(created.masterKey);
        for (const auto& entry : std::filesystem::directory_iterator(store.directory())) {
            struct stat info {};
            ::stat(entry.path().c_str(), &info);
            char mode[8];
            // The mask drops the file type bits: 0100600 prints as "0600".
            std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
            std::cout << "  " << mode << " " << entry.path().filename().string() << "\n";
        }
    }
    std::filesystem::remove_all(root);
}

// Two devices edit copies of the document before syncing: one ticks "Chapter 5 quiz" done
// after 25 focus minutes, the other renames "Biology" after 20. The merge keeps both.
void showMerge(const PlannerData& data, const PlannerContext& context) {
    PlannerData first = data;
    PlannerData second = data;
    PlannerLogic::logFocusMinutes(25, "c1", std::nullopt, first, context);
    PlannerMutations::setCompleted("a2", true, first, context, false);
    PlannerLogic::logFocusMinutes(20, "c1", std::nullopt, second, context);
    JSONValue* classes = second.mutableValue("classes");
    if (classes && classes->mutableElement(0)) classes->mutableElement(0)->mutableObject()->set("name", "Biology II");
    PlannerData merged = data;
    std::cout << "\nTwo devices merged:\n";
    for (std::string_view key : PlannerData::keys) {
        // A three-way merge for each key: data is the common base that both copies started from.
        const auto value = SyncMerge::merge(key, data[key], first[key], second[key]);
        merged.set(key, value);
        const std::optional<JSONValue> before = data[key];
        // Comparing as optionals makes a key that is absent on both sides count as unchanged, and
        // one added or removed count as an edit.
        const bool fromFirst = std::optional<JSONValue>(first[key]) != before;
        const bool fromSecond = std::optional<JSONValue>(second[key]) != before;
        if (fromFirst || fromSecond) {
            std::cout << "  " << key << ": "
                      << (fromFirst && fromSecond ? "both devices"
                          : fromFirst             ? "first"
                                                  : "second")
                      << "\n";
        }
    }
    const auto quiz = merged.assignment("a2");
    // Steps by calendar day; a fixed 24 hours could stay on the same date when the clocks go back.
    const std::string tomorrow = context.dates.dayKey(context.dates.addDays(context.now(), 1));
    // A document without "a2" prints "no", while front() needs at least one class. With both
    // sessions kept, 25 and 20 add 45 minutes to what data already held for today.
    std::cout << "  \"Chapter 5 quiz\" done: " << (quiz && quiz->completed() ? "yes" : "no")
              << "; first class: " << merged.classes().front().name()
              << "; focus today: " << PlannerLogic::focusMinutes(merged, context.todayKey(), tomorrow) << " min\n";
}

}  // namespace demo
