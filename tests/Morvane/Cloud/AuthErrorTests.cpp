/*
 * Checks how an AuthError is made from a service text, from an SDK code or for a failed network,
 * and what it then tells its callers. from() takes the part before " : " as the code, derives
 * jsCode from it, builds the SDK's sentence around that and picks the message for the user. The
 * table follows one text at a time through these steps and through isSignedOut(). The second test
 * covers the other two ways to make an error and shows what equality takes in.
 */
#include "Morvane/Cloud/AuthError.h"

#include <gtest/gtest.h>

namespace morvane {
namespace {

TEST(AuthError, FromServiceTexts) {
    struct Case {
        const char* serviceText;
        const char* code;
        // Known codes have names of their own: USER_NOT_FOUND becomes user-token-expired, while
        // EMAIL_NOT_FOUND becomes user-not-found. An unknown code is put in lower case with each
        // run of spaces or underscores as one hyphen, so "SOME_NEW  CODE__X" gives
        // some-new-code-x.
        const char* jsCode;
        // Some codes, such as WEAK_PASSWORD, take the detail after the code as their sentence. It
        // ends at the next " : ", so "slow down : ignored" leaves "slow down". EMAIL_EXISTS and
        // USER_DISABLED keep a fixed sentence whatever the detail.
        const char* sdkMessage;
        // A shorter wording for some codes, and the whole sdkMessage for the rest.
        const char* message;
        // True where the account or its token no longer holds, as with USER_DISABLED; a wrong
        // password or a taken email leaves it false.
        bool signedOut;
    };
    // An empty detail is not the same as none: "INVALID_PASSWORD : " leaves two spaces in its
    // sentence, while BAD_RESPONSE, which has no detail, falls back to "Error".
    const Case cases[] = {
        {"EMAIL_EXISTS", "EMAIL_EXISTS", "email-already-in-use",
         "Firebase: The email address is already in use by another account. (auth/email-already-in-use).",
         "An account with that email already exists.", false},
        {"EMAIL_EXISTS : some detail", "EMAIL_EXISTS", "email-already-in-use",
         "Firebase: The email address is already in use by another account. (auth/email-already-in-use).",
         "An account with that email already exists.", false},
        {"WEAK_PASSWORD : Password should be at least 6 characters", "WEAK_PASSWORD", "weak-password",
         "Firebase: Password should be at least 6 characters (auth/weak-password).",
         "Password must be at least 6 characters.", false},
        {"INVALID_LOGIN_CREDENTIALS", "INVALID_LOGIN_CREDENTIALS", "invalid-credential",
         "Firebase: The supplied auth credential is incorrect, malformed or has expired. (auth/invalid-credential).",
         "Firebase: The supplied auth credential is incorrect, malformed or has expired. (auth/invalid-credential).",
         false},
        {"TOO_MANY_ATTEMPTS_TRY_LATER : slow down : ignored", "TOO_MANY_ATTEMPTS_TRY_LATER", "too-many-requests",
         "Firebase: slow down (auth/too-many-requests).", "Too many attempts. Please try again later.", false},
        {"BAD_RESPONSE", "BAD_RESPONSE", "bad-response", "Firebase: Error (auth/bad-response).",
         "Firebase: Error (auth/bad-response).", false},
        {"INVALID_PASSWORD : ", "INVALID_PASSWORD", "wrong-password", "Firebase:  (auth/wrong-password).",
         "Incorrect password.", false},
        {"MISSING_PASSWORD", "MISSING_PASSWORD", "missing-password",
         "Firebase: A non-empty password must be provided (auth/missing-password).",
         "Firebase: A non-empty password must be provided (auth/missing-password).", false},
        {"SOME_NEW  CODE__X", "SOME_NEW  CODE__X", "some-new-code-x", "Firebase: Error (auth/some-new-code-x).",
         "Firebase: Error (auth/some-new-code-x).", false},
        {"USER_DISABLED : gone", "USER_DISABLED", "user-disabled",
         "Firebase: The user account has been disabled by an administrator. (auth/user-disabled).",
         "Firebase: The user account has been disabled by an administrator. (auth/user-disabled).", true},
        {"USER_NOT_FOUND", "USER_NOT_FOUND", "user-token-expired",
         "Firebase: The user's credential is no longer valid. The user must sign in again. (auth/user-token-expired).",
         "Firebase: The user's credential is no longer valid. The user must sign in again. (auth/user-token-expired).",
         true},
        {"EMAIL_NOT_FOUND", "EMAIL_NOT_FOUND", "user-not-found",
         "Firebase: There is no user record corresponding to this identifier. The user may have been deleted. "
         "(auth/user-not-found).",
         "No account found with that email.", false},
        {"TOKEN_EXPIRED", "TOKEN_EXPIRED", "user-token-expired",
         "Firebase: The user's credential is no longer valid. The user must sign in again. (auth/user-token-expired).",
         "Firebase: The user's credential is no longer valid. The user must sign in again. (auth/user-token-expired).",
         true},
        {"INVALID_REFRESH_TOKEN", "INVALID_REFRESH_TOKEN", "invalid-refresh-token",
         "Firebase: Error (auth/invalid-refresh-token).", "Firebase: Error (auth/invalid-refresh-token).", true},
        {"FEDERATED_USER_ID_ALREADY_LINKED : x", "FEDERATED_USER_ID_ALREADY_LINKED", "credential-already-in-use",
         "Firebase: This credential is already associated with a different user account. "
         "(auth/credential-already-in-use).",
         "Firebase: This credential is already associated with a different user account. "
         "(auth/credential-already-in-use).",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.serviceText);
        const AuthError error = AuthError::from(c.serviceText);
        EXPECT_EQ(error.code, c.code);
        EXPECT_EQ(error.jsCode, c.jsCode);
        EXPECT_EQ(error.sdkMessage, c.sdkMessage);
        EXPECT_EQ(error.message, c.message);
        // what() carries the wording for the user, not the SDK's sentence.
        EXPECT_STREQ(error.what(), c.message);
        EXPECT_EQ(error.isSignedOut(), c.signedOut);
    }
}

TEST(AuthError, NetworkAndSDK) {
    const AuthError& network = AuthError::network();
    EXPECT_EQ(network.code, "NETWORK");
    EXPECT_EQ(network.jsCode, "network-request-failed");
    EXPECT_EQ(network.sdkMessage,
              "Firebase: A network AuthError (such as timeout, interrupted connection or unreachable host) has "
              "occurred. (auth/network-request-failed).");
    EXPECT_EQ(network.message, "Network error. Check your connection.");
    // A lost connection says nothing about the account, so it must not count as signed out.
    EXPECT_FALSE(network.isSignedOut());

    // sdk() takes the code in its hyphenated form and keeps it unchanged as the error's code.
    const AuthError popup = AuthError::sdk("popup-closed-by-user");
    EXPECT_EQ(popup.code, "popup-closed-by-user");
    EXPECT_EQ(popup.message, "Sign-in cancelled.");
    EXPECT_EQ(AuthError::sdk("x", std::nullopt, std::string()).sdkMessage, "Firebase:  (auth/x).");
    // EMAIL_EXISTS ignores its detail, so these two are equal. WEAK_PASSWORD puts it into
    // sdkMessage, so "a" and "b" differ there although the code is the same.
    EXPECT_EQ(AuthError::from("EMAIL_EXISTS"), AuthError::from("EMAIL_EXISTS : dropped"));
    EXPECT_NE(AuthError::from("WEAK_PASSWORD : a"), AuthError::from("WEAK_PASSWORD : b"));
}

}  // namespace
}  // namespace morvane
