#include "Morvane/Cloud/HTTPClient.h"

#include <curl/curl.h>
#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>
#include <string>
#include <type_traits>

#include "Morvane/Cloud/CloudError.h"
#include "Morvane/JSON/ASCII.h"
#include "Morvane/JSON/JSONParser.h"
#include "Morvane/JSON/JSONWriter.h"
#include "Morvane/JSON/Text.h"
#include "Morvane/Runtime/Offload.h"

namespace morvane {

namespace {

// What curl made of one request, and what the callbacks refused.
struct Transfer {
    std::size_t maxBody = HTTPClient::kMaxAnswerBytes;
    CURLcode code = CURLE_OK;
    std::string error;
    HTTPResponse response;
    std::size_t headerBytes = 0;
    bool tooLarge = false;
    // Thrown inside a callback: held until curl has returned, never let through its frames.
    std::exception_ptr failure;
};

// Each callback answers a count other than the one it was given to end the transfer.
std::size_t appendBody(char* data, std::size_t size, std::size_t count, void* self) {
    auto& transfer = *static_cast<Transfer*>(self);
    const std::size_t n = size * count;
    try {
        if (transfer.response.body.size() + n > transfer.maxBody) {
            transfer.tooLarge = true;
            return 0;
        }
        transfer.response.body.append(data, n);
        return n;
    } catch (...) {
        transfer.failure = std::current_exception();
        return 0;
    }
}

std::size_t appendHeader(char* data, std::size_t size, std::size_t count, void* self) {
    auto& transfer = *static_cast<Transfer*>(self);
    const std::size_t n = size * count;
    try {
        transfer.headerBytes += n;
        if (transfer.headerBytes > HTTPClient::kMaxHeaderBytes) {
            transfer.tooLarge = true;
            return 0;
        }
        const std::string_view line(data, n);
        auto& headers = transfer.response.headers;
        // A new status line (after a redirect or a 100 Continue) starts the headers afresh.
        if (line.starts_with("HTTP/")) headers.clear();
        const std::size_t colon = line.find(':');
        if (colon != std::string_view::npos) {
            std::string_view value = line.substr(colon + 1);
            while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
            while (!value.empty() && (value.back() == '\r' || value.back() == '\n' || value.back() == ' ')) {
                value.remove_suffix(1);
            }
            headers.emplace_back(std::string(line.substr(0, colon)), std::string(value));
        }
        return n;
    } catch (...) {
        transfer.failure = std::current_exception();
        return 0;
    }
}

// A request body handed to curl piece by piece, with no way back. curl sends a request again,
// unasked, when a reused connection closes before any answer; the service may have carried it
// out already, so a body that was sent once must fail the transfer instead of going out twice.
struct OneWayBody {
    std::string_view rest;

    static std::size_t read(char* into, std::size_t size, std::size_t count, void* self) {
        auto& body = *static_cast<OneWayBody*>(self);
        const std::size_t n = std::min(size * count, body.rest.size());
        std::memcpy(into, body.rest.data(), n);
        body.rest.remove_prefix(n);
        return n;
    }
    static int seek(void*, curl_off_t, int) { return CURL_SEEKFUNC_CANTSEEK; }
};

// libcurl, with the TLS, SSH, LDAP and RTMP libraries it brings, is loaded at the first
// transfer instead of with the program: most starts make none, and loading them all before
// `main` cost a desktop program's start tens of milliseconds.
struct Curl {
    decltype(&curl_global_init) global_init;
    decltype(&curl_share_init) share_init;
    decltype(&curl_share_setopt) share_setopt;
    decltype(&curl_share_cleanup) share_cleanup;
    decltype(&curl_easy_init) easy_init;
    decltype(&curl_easy_setopt) easy_setopt;
    decltype(&curl_easy_perform) easy_perform;
    decltype(&curl_easy_getinfo) easy_getinfo;
    decltype(&curl_easy_strerror) easy_strerror;
    decltype(&curl_easy_cleanup) easy_cleanup;
    decltype(&curl_slist_append) slist_append;
    decltype(&curl_slist_free_all) slist_free_all;

    struct Loaded {
        const Curl* curl;
        std::string error;  // why there is none
    };
    // The library the build's headers were written for, set up once.
    static const Loaded& load() {
        static const Loaded loaded = bindAll();
        return loaded;
    }

private:
    static Loaded bindAll() {
        // Never unloaded: its TLS library's state outlives any one transfer.
        void* library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        if (!library) return {nullptr, dlerror()};
        static Curl curl;
        std::string failure;
        const auto bind = [&](auto& function, const char* name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(library, name));
            if (!function && failure.empty()) failure = std::string("libcurl.so.4 has no ") + name;
        };
        bind(curl.global_init, "curl_global_init");
        bind(curl.share_init, "curl_share_init");
        bind(curl.share_setopt, "curl_share_setopt");
        bind(curl.share_cleanup, "curl_share_cleanup");
        bind(curl.easy_init, "curl_easy_init");
        bind(curl.easy_setopt, "curl_easy_setopt");
        bind(curl.easy_perform, "curl_easy_perform");
        bind(curl.easy_getinfo, "curl_easy_getinfo");
        bind(curl.easy_strerror, "curl_easy_strerror");
        bind(curl.easy_cleanup, "curl_easy_cleanup");
        bind(curl.slist_append, "curl_slist_append");
        bind(curl.slist_free_all, "curl_slist_free_all");
        if (!failure.empty()) return {nullptr, failure};
        curl.global_init(CURL_GLOBAL_DEFAULT);
        return {&curl, ""};
    }
};

}  // namespace

// One curl share of connections, name lookups and TLS sessions, locked per kind of data.
class HTTPClient::Session {
public:
    // curl and its TLS libraries, megabytes of memory, are loaded at the first transfer: the program
    // makes its clients at launch, for services a run may never reach.
    Session() = default;
    ~Session() {
        if (lib_) lib_->share_cleanup(share_);
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Blocking: runs on a worker thread.
    Transfer perform(const HTTPRequest& request, std::chrono::milliseconds timeout, std::size_t maxBody) {
        Transfer transfer;
        transfer.maxBody = maxBody;
        std::call_once(started_, [this] { start(); });
        if (!lib_) {
            transfer.code = CURLE_FAILED_INIT;
            transfer.error = Curl::load().error;
            return transfer;
        }
        CURL* easy = lib_->easy_init();
        std::array<char, CURL_ERROR_SIZE> error{};
        curl_slist* headers = nullptr;
        for (const auto& [name, value] : request.headers) {
            headers = lib_->slist_append(headers, (name + ": " + value).c_str());
        }
        // curl would otherwise hold a large body back for a "100 Continue" that services do not send.
        headers = lib_->slist_append(headers, "Expect:");
        lib_->easy_setopt(easy, CURLOPT_SHARE, share_);
        lib_->easy_setopt(easy, CURLOPT_URL, request.url.c_str());
        lib_->easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
        lib_->easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        lib_->easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout.count()));
        lib_->easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        lib_->easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
        lib_->easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
        lib_->easy_setopt(easy, CURLOPT_ERRORBUFFER, error.data());
        lib_->easy_setopt(easy, CURLOPT_WRITEFUNCTION, appendBody);
        lib_->easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
        lib_->easy_setopt(easy, CURLOPT_HEADERFUNCTION, appendHeader);
        lib_->easy_setopt(easy, CURLOPT_HEADERDATA, &transfer);
        OneWayBody body{request.body ? std::string_view(*request.body) : std::string_view()};
        if (request.body) {
            lib_->easy_setopt(easy, CURLOPT_POST, 1L);
            lib_->easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body->size()));
            lib_->easy_setopt(easy, CURLOPT_READFUNCTION, OneWayBody::read);
            lib_->easy_setopt(easy, CURLOPT_READDATA, &body);
            lib_->easy_setopt(easy, CURLOPT_SEEKFUNCTION, OneWayBody::seek);
        }
        if (request.method == "GET" && !request.body) {
            lib_->easy_setopt(easy, CURLOPT_HTTPGET, 1L);
        } else if (request.method != "POST" || !request.body) {
            lib_->easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method.c_str());
        }
        transfer.code = lib_->easy_perform(easy);
        long status = 0;
        lib_->easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        transfer.response.status = status;
        transfer.error = error[0] != '\0' ? std::string(error.data()) : std::string(lib_->easy_strerror(transfer.code));
        lib_->easy_cleanup(easy);
        lib_->slist_free_all(headers);
        return transfer;
    }

private:
    void start() {
        lib_ = Curl::load().curl;
        if (!lib_) return;
        share_ = lib_->share_init();
        lib_->share_setopt(share_, CURLSHOPT_LOCKFUNC, lock);
        lib_->share_setopt(share_, CURLSHOPT_UNLOCKFUNC, unlock);
        lib_->share_setopt(share_, CURLSHOPT_USERDATA, this);
        lib_->share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
        lib_->share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
        lib_->share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    }

    static void lock(CURL*, curl_lock_data data, curl_lock_access, void* self) {
        static_cast<Session*>(self)->mutexes_[static_cast<std::size_t>(data) % kKinds].lock();
    }
    static void unlock(CURL*, curl_lock_data data, void* self) {
        static_cast<Session*>(self)->mutexes_[static_cast<std::size_t>(data) % kKinds].unlock();
    }

    static constexpr std::size_t kKinds = CURL_LOCK_DATA_LAST;
    std::once_flag started_;
    const Curl* lib_ = nullptr;
    CURLSH* share_ = nullptr;
    std::array<std::mutex, kKinds> mutexes_;
};

void HTTPRequest::setHeader(std::string_view name, std::string value) {
    for (auto& [existing, old] : headers) {
        if (ascii::equalsCaseless(existing, name)) {
            old = std::move(value);
            return;
        }
    }
    headers.emplace_back(std::string(name), std::move(value));
}

const char* HTTPClient::Failure::what() const noexcept {
    if (const Status* answered = status()) return answered->message.c_str();
    return "offline";
}

std::shared_ptr<HTTPClient::Session> HTTPClient::sharedSession() {
    static const std::shared_ptr<Session> session = std::make_shared<Session>();
    return session;
}

bool HTTPClient::isOfflineCode(int curlCode) {
    switch (curlCode) {
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_CONNECT:
        case CURLE_OPERATION_TIMEDOUT:
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
        case CURLE_GOT_NOTHING:
        case CURLE_PARTIAL_FILE:      // the connection dropped in the middle of the answer
        case CURLE_SEND_FAIL_REWIND:  // it dropped before any answer, and the body is not sent twice
            return true;
        default:
            return false;
    }
}

bool HTTPClient::isOffline(const std::exception& error) {
    if (const auto* failure = dynamic_cast<const Failure*>(&error)) return failure->isOffline();
    if (const auto* transport = dynamic_cast<const TransportError*>(&error))
        return isOfflineCode(transport->curlCode());
    return false;
}

CloudError HTTPClient::answerTooLarge() {
    return CloudError::server(0, "The answer was too large.");
}

std::optional<JSONObject> HTTPClient::jsonObject(std::string_view body) {
    std::optional<JSONValue> value = JSONParser::parseOrNothing(body);
    if (!value) return std::nullopt;
    return std::move(*value).objectValue();
}

Task<HTTPResponse> HTTPClient::raw(HTTPRequest request) const {
    const bool webAddress = request.url.starts_with("http://") || request.url.starts_with("https://");
    auto work = [session = session_, request = std::move(request), timeout = timeout_, limit = maxAnswerBytes_] {
        return session->perform(request, timeout, limit);
    };
    Transfer transfer = co_await offload(std::move(work));
    if (transfer.failure) std::rethrow_exception(transfer.failure);
    if (transfer.tooLarge) throw answerTooLarge();
    // A reply that is not HTTP: curl finds no status line, or refuses what would be HTTP/0.9
    // (the same code as an address of another scheme, which is no reply at all).
    if (transfer.code == CURLE_WEIRD_SERVER_REPLY || (transfer.code == CURLE_UNSUPPORTED_PROTOCOL && webAddress)) {
        throw Failure(Failure::Status{0, "", "no response"});
    }
    if (transfer.code != CURLE_OK) {
        if (isOfflineCode(transfer.code)) throw Failure(Failure::Offline{});
        throw TransportError(transfer.code, std::move(transfer.error));
    }
    HTTPResponse& response = transfer.response;
    if (response.status >= 200 && response.status <= 299) co_return std::move(response);
    Failure::Status failure{response.status, "", ""};
    std::optional<std::string> message;
    if (const std::optional<JSONObject> answer = jsonObject(response.body)) {
        if (const auto error = (*answer)["error"]; error && error->isObject()) {
            if (const auto status = (*error)["status"]; status && status->stringValue()) {
                failure.apiStatus = *status->stringValue();
            }
            if (const auto text = (*error)["message"]; text && text->stringValue()) message = *text->stringValue();
        }
    }
    failure.message = message ? std::move(*message) : text::decodeUTF8(response.body);
    throw Failure(std::move(failure));
}

Task<JSONObject> HTTPClient::postJSON(std::string url, JSONObject body) const {
    HTTPRequest request{std::move(url), "POST", {{"Content-Type", "application/json"}}, std::string()};
    JSONWriter::write(JSONValue(std::move(body)), *request.body);
    const HTTPResponse response = co_await raw(std::move(request));
    co_return jsonObject(response.body).value_or(JSONObject());
}

}  // namespace morvane
