#include "Platform/Linux/LinuxWebView.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

#include <X11/Xlib.h>

#include "Morvane/JSON/JSONParser.h"
#include "Morvane/JSON/JSONWriter.h"
#include "Morvane/Runtime/OneShotEvent.h"
#include "Platform/Linux/OrdinaryThreads.h"
#include "Platform/RelayedMessage.h"

namespace talvor {

namespace {

using morvane::JSONValue;

// The value's JSON text read back; none for undefined, a function, or a value JSON cannot
// hold (a cycle), which the page reports by throwing inside the conversion.
std::optional<JSONValue> fromScript(JSCValue* value) {
    if (!value || jsc_value_is_undefined(value)) return std::nullopt;
    char* text = jsc_value_to_json(value, 0);
    if (JSCContext* context = jsc_value_get_context(value)) jsc_context_clear_exception(context);
    if (!text) return std::nullopt;
    const std::unique_ptr<char, decltype(&g_free)> owned(text, g_free);
    try {
        return morvane::JSONParser::parse(text);
    } catch (const morvane::JSONParseError&) {
        return std::nullopt;
    }
}

// WebKitGTK hands a function only strings, numbers and dictionaries of them, so every
// argument travels as its JSON text and the body begins by reading each back:
//   {"id": "a", "flag": true} -> id = JSON.parse(id); flag = JSON.parse(flag); <body>
std::pair<std::string, GVariant*> withArguments(const std::string& body, const morvane::JSONObject& arguments) {
    std::string prefix;
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE("a{sv}"));
    for (const auto& [name, value] : arguments) {
        std::string json;
        morvane::JSONWriter::write(value, json);
        g_variant_builder_add(&builder, "{sv}", name.c_str(), g_variant_new_string(json.c_str()));
        prefix += name + " = JSON.parse(" + name + "); ";
    }
    return {prefix + body, g_variant_builder_end(&builder)};
}

std::string_view viewOf(GBytes* text) {
    gsize size = 0;
    const auto* bytes = text ? static_cast<const char*>(g_bytes_get_data(text, &size)) : nullptr;
    return std::string_view(bytes ? bytes : "", size);
}

// A JavaScript string's text as UTF-8 bytes, or none for a value of another kind.
std::optional<std::string> stringOf(JSCValue* value) {
    if (!value || !jsc_value_is_string(value)) return std::nullopt;
    // As bytes: a long text crosses unquoted and may hold U+0000.
    const std::unique_ptr<GBytes, decltype(&g_bytes_unref)> text(jsc_value_to_string_as_bytes(value), g_bytes_unref);
    return std::string(viewOf(text.get()));
}

// The relay posts a long message as two strings: the text before its long text, and that text.
bool isPair(JSCValue* message) {
    return message && jsc_value_is_array(message);
}

GObjectHandle<JSCValue> partOf(JSCValue* pair, unsigned index) {
    return GObjectHandle<JSCValue>(jsc_value_object_get_property_at_index(pair, index));
}

// The text before a pair's long text, read; none for anything else.
std::optional<RelayedHead> headOf(JSCValue* pair) {
    const std::optional<std::string> head = stringOf(partOf(pair, 0).get());
    return head ? readRelayedHead(*head) : std::nullopt;
}

using TextBytes = std::unique_ptr<GBytes, decltype(&g_bytes_unref)>;

// A message's whole text, read now; none for a pair, whose long text stays unread, and for a value
// of another kind.
TextBytes wholeText(JSCValue* message) {
    return TextBytes(message && jsc_value_is_string(message) ? jsc_value_to_string_as_bytes(message) : nullptr,
                     g_bytes_unref);
}

// A message as the relay posted it: a pair's head read now and its long text left unread behind a
// reader (the value held, not the view), the head and long text of a text (`text`, read) both now.
WebView::Message messageOf(JSCValue* message, GBytes* text) {
    if (text) return relayedMessage(viewOf(text));
    if (isPair(message)) {
        std::optional<RelayedHead> head = headOf(message);
        GObjectHandle<JSCValue> value = partOf(message, 1);
        if (!head || !jsc_value_is_string(value.get())) return WebView::Message(JSONValue());
        WebView::LongText text([value = std::move(value)] { return stringOf(value.get()).value_or(""); });
        return WebView::Message(std::move(head->message), std::move(head->field), std::move(text));
    }
    return WebView::Message(JSONValue());
}

struct CallState {
    morvane::OneShotEvent<WebView::Result> done;
};

void callFinished(GObject* view, GAsyncResult* result, gpointer data) {
    const std::unique_ptr<CallState> state(static_cast<CallState*>(data));
    GError* error = nullptr;
    JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
    if (error) {
        state->done.complete(WebView::Result::failure(error->message));
        g_error_free(error);
        return;
    }
    const GObjectHandle<JSCValue> owned(value);
    state->done.complete(WebView::Result::ok(fromScript(value)));
}

// The reply's text: the relay hands it on to the page, which reads it back.
std::string replyText(const WebView::Result& result) {
    std::string text;
    morvane::JSONWriter::write(result.value.value_or(JSONValue()), text);
    return text;
}

// Gives the page its reply: an error, or `value`, the reply's text.
void giveReply(const WebView::Result& result, WebKitScriptMessageReply* reply, JSCValue* value) {
    if (result.error) {
        webkit_script_message_reply_return_error_message(reply, result.error->c_str());
    } else {
        webkit_script_message_reply_return_value(reply, value);
    }
    webkit_script_message_reply_unref(reply);
}

// Holds the page's script context, never the view, which may be gone by then.
void sendReply(const WebView::Result& result, WebKitScriptMessageReply* reply, JSCContext* context) {
    const GObjectHandle<JSCValue> value(result.error ? nullptr
                                                     : jsc_value_new_string(context, replyText(result).c_str()));
    giveReply(result, reply, value.get());
}

// Answers one message once its handler's task has ended. Holds the reply, the page's script
// context and the handler that made the task (which may still reach it).
morvane::Task<void> answer([[maybe_unused]] std::shared_ptr<const WebView::MessageHandler> handler,
                           morvane::Task<WebView::Result> handled, WebKitScriptMessageReply* reply,
                           GObjectHandle<JSCContext> context) {
    WebView::Result result;
    try {
        result = co_await std::move(handled);
    } catch (const std::exception& failure) {
        result.error = failure.what();
    }
    sendReply(result, reply, context.get());
}

// Accelerated compositing without a compositor runs over software GL, and menus and pop-ups
// closed over the page leave grey rectangles until a reload: there the page is drawn without it.
void followCompositing(WebKitSettings* settings, GdkScreen* screen) {
    webkit_settings_set_hardware_acceleration_policy(settings, screen && gdk_screen_is_composited(screen)
                                                                   ? WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS
                                                                   : WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
}

}  // namespace

void LinuxWebView::leaveCompositingOutWithoutCompositor() {
    // Where GDK would take Wayland first, every surface is composited.
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (wayland && *wayland) return;
    Display* display = XOpenDisplay(nullptr);
    if (!display) return;
    // What gdk_screen_is_composited reads on X11, asked before GDK has a display.
    const std::string selection = "_NET_WM_CM_S" + std::to_string(DefaultScreen(display));
    const bool composited = XGetSelectionOwner(display, XInternAtom(display, selection.c_str(), False)) != None;
    XCloseDisplay(display);
    if (!composited) setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 0);
}

WebKitWebView* LinuxWebView::newView(WebKitUserContentManager* content) {
    [[maybe_unused]] static WebKitWebContext* const context = [] {
        constexpr const char* kSwitch = "WEBKIT_DISABLE_MEMORY_PRESSURE_MONITOR";
        // Whoever started the program said otherwise: theirs holds, and stays for the children.
        if (g_getenv(kSwitch)) return webkit_web_context_get_default();
        g_setenv(kSwitch, "1", TRUE);
        WebKitWebContext* made = webkit_web_context_get_default();
        g_unsetenv(kSwitch);
        return made;
    }();
    return WEBKIT_WEB_VIEW(webkit_web_view_new_with_user_content_manager(content));
}

LinuxWebView::LinuxWebView(const Setup& setup)
    : content_(webkit_user_content_manager_new()), view_(newView(content_.get())) {
    WebKitSettings* settings = webkit_web_view_get_settings(view_.get());
    if (!setup.applicationName.empty()) {
        const std::string agent = std::string(webkit_settings_get_user_agent(settings)) + " " + setup.applicationName;
        webkit_settings_set_user_agent(settings, agent.c_str());
    }
    if (GdkScreen* screen = gdk_screen_get_default()) {
        followCompositing(settings, screen);
        compositedChanged_ = SignalConnection::connect<void(GdkScreen*)>(
            screen, "composited-changed", [settings](GdkScreen* changed) { followCompositing(settings, changed); });
    }
    auto add = [&](const std::string& source, const char* world) {
        constexpr auto kFrames = WEBKIT_USER_CONTENT_INJECT_TOP_FRAME;
        constexpr auto kTime = WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START;
        WebKitUserScript* script =
            world ? webkit_user_script_new_for_world(source.c_str(), kFrames, kTime, world, nullptr, nullptr)
                  : webkit_user_script_new(source.c_str(), kFrames, kTime, nullptr, nullptr);
        webkit_user_content_manager_add_script(content_.get(), script);
        webkit_user_script_unref(script);
    };
    for (const std::string& source : setup.userScripts) add(source, nullptr);
    if (!setup.relayScript.empty()) add(setup.relayScript, kRelayWorld);
    // Not drawn before its first page commits: WebKitGTK's first paint waits up to half a second
    // at a time for a web process still starting, and holds the whole program meanwhile, the
    // page's navigation too, which waits for this loop's policy. The loading screen covers it.
    heldDraw_ = SignalConnection::connect<gboolean(GtkWidget*, cairo_t*)>(
        GTK_WIDGET(view_.get()), "draw", [this](GtkWidget*, cairo_t*) -> gboolean { return !drawn_; });
    // WebKit raises the threads that receive from a web process it starts (this view's first,
    // a new one after a crash) on a turn of this loop queued before any message of that process,
    // so by each load event they have been raised: they go back (OrdinaryThreads.h says why).
    threadsOrdinary_ = SignalConnection::connect<void(WebKitWebView*, WebKitLoadEvent)>(
        view_.get(), "load-changed", [](WebKitWebView*, WebKitLoadEvent) { ordinaryThreads::restore(); });
    firstCommit_ = SignalConnection::connect<void(WebKitWebView*, WebKitLoadEvent)>(
        view_.get(), "load-changed", [this](WebKitWebView* view, WebKitLoadEvent event) {
            if (event != WEBKIT_LOAD_COMMITTED || std::exchange(drawn_, true)) return;
            gtk_widget_queue_draw(GTK_WIDGET(view));
        });
    // A reply kept for a repeat answers only the page that posted its message.
    pageChanged_ = SignalConnection::connect<void(WebKitWebView*, WebKitLoadEvent)>(
        view_.get(), "load-changed", [this](WebKitWebView*, WebKitLoadEvent) { repeatedReply_.forget(); });
    processChanged_ = SignalConnection::connect<void(WebKitWebView*, WebKitWebProcessTerminationReason)>(
        view_.get(), "web-process-terminated",
        [this](WebKitWebView*, WebKitWebProcessTerminationReason) { repeatedReply_.forget(); });
}

LinuxWebView::~LinuxWebView() {
    for (auto& [name, connection] : messageHandlers_) {
        webkit_user_content_manager_unregister_script_message_handler_in_world(content_.get(), name.c_str(),
                                                                               kRelayWorld);
    }
}

void LinuxWebView::load(const std::string& url, CachePolicy policy) {
    // WebKitGTK has no per-request cache policy; a stale-tolerant header asks its cache to
    // answer whatever it holds.
    const GObjectHandle<WebKitURIRequest> request(webkit_uri_request_new(url.c_str()));
    if (policy == CachePolicy::cacheOnly)
        if (SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(request.get()))
            soup_message_headers_replace(headers, "Cache-Control", "max-stale");
    loadAsked_ = url != "about:blank";
    webkit_web_view_load_request(view_.get(), request.get());
}

void LinuxWebView::reload() {
    webkit_web_view_reload(view_.get());
}

namespace {

WebView::LoadFailure::Domain failureDomain(const GError* error) {
    using Domain = WebView::LoadFailure::Domain;
    if (!error) return Domain::other;
    if (error->domain == WEBKIT_NETWORK_ERROR)
        return error->code == WEBKIT_NETWORK_ERROR_CANCELLED ? Domain::cancelled : Domain::network;
    if (error->domain == WEBKIT_POLICY_ERROR &&
        error->code == WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE)
        return Domain::cancelled;
    if (error->domain == G_IO_ERROR || error->domain == G_RESOLVER_ERROR || error->domain == G_TLS_ERROR)
        return Domain::network;
    return Domain::other;
}

}  // namespace

void LinuxWebView::setLoadObserver(LoadObserver observer) {
    loadObserver_ = std::move(observer);
    loadChanged_ = SignalConnection::connect<void(WebKitWebView*, WebKitLoadEvent)>(
        view_.get(), "load-changed", [this](WebKitWebView*, WebKitLoadEvent event) {
            switch (event) {
                case WEBKIT_LOAD_STARTED:
                    failedSinceStart_ = false;
                    // Only a load of the address asked for: WebKitGTK's own loads of an empty
                    // page (a new web process) start on that page.
                    if (currentURL() == "about:blank") loadAsked_ = false;
                    loadObserver_(LoadEvent::started, {});
                    break;
                case WEBKIT_LOAD_COMMITTED:
                    // WebKitGTK turns a load it refuses to make (a restricted port such as 9)
                    // into an empty page, with no failure: that load failed.
                    if (std::exchange(loadAsked_, false) && currentURL() == "about:blank") {
                        failedSinceStart_ = true;
                        loadObserver_(LoadEvent::failed,
                                      {LoadFailure::Domain::other, false, "The site\u2019s address was refused."});
                        break;
                    }
                    loadObserver_(LoadEvent::committed, {});
                    break;
                case WEBKIT_LOAD_FINISHED:
                    // WebKitGTK finishes failed loads too; only a load that did not fail is done.
                    if (!failedSinceStart_) loadObserver_(LoadEvent::finished, {});
                    failedSinceStart_ = false;
                    break;
                case WEBKIT_LOAD_REDIRECTED:
                    break;
            }
        });
    loadFailed_ = SignalConnection::connect<gboolean(WebKitWebView*, WebKitLoadEvent, gchar*, GError*)>(
        view_.get(), "load-failed", [this](WebKitWebView*, WebKitLoadEvent event, gchar*, GError* error) -> gboolean {
            failedSinceStart_ = true;
            loadObserver_(LoadEvent::failed,
                          {failureDomain(error), event == WEBKIT_LOAD_COMMITTED, error ? error->message : ""});
            // Handled: WebKitGTK's own error page would otherwise load and read as ready.
            return TRUE;
        });
    processEnded_ = SignalConnection::connect<void(WebKitWebView*, WebKitWebProcessTerminationReason)>(
        view_.get(), "web-process-terminated",
        [this](WebKitWebView*, WebKitWebProcessTerminationReason) { loadObserver_(LoadEvent::processEnded, {}); });
}

namespace {

std::optional<std::string> uriOf(WebKitURIRequest* request) {
    const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
    if (!uri || !*uri) return std::nullopt;
    return std::string(uri);
}

}  // namespace

void LinuxWebView::setNavigationPolicy(ActionPolicy action, ResponsePolicy response) {
    decidePolicy_ =
        SignalConnection::connect<gboolean(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType)>(
            view_.get(), "decide-policy",
            [this, action = std::move(action), response = std::move(response)](
                WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type) -> gboolean {
                PolicyDecision decided = PolicyDecision::allow;
                switch (type) {
                    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION:
                    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION: {
                        WebKitNavigationAction* navigation = webkit_navigation_policy_decision_get_navigation_action(
                            WEBKIT_NAVIGATION_POLICY_DECISION(decision));
                        const std::optional<std::string> url = uriOf(webkit_navigation_action_get_request(navigation));
                        // WebKitGTK names no target frame and has no download flag for an action: a
                        // download link downloads on its own, a link's frame shows at its response.
                        decided =
                            action({url,
                                    type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION ? NavigationTarget::newWindow
                                                                                          : NavigationTarget::unknown,
                                    false});
                        if (url && decided == PolicyDecision::allow) {
                            navigations_.emplace_back(*url,
                                                      webkit_navigation_action_is_user_gesture(navigation) != FALSE);
                            if (navigations_.size() > kNavigationsKept) navigations_.pop_front();
                        }
                        break;
                    }
                    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
                        auto* answer = WEBKIT_RESPONSE_POLICY_DECISION(decision);
                        const std::optional<std::string> url =
                            uriOf(webkit_response_policy_decision_get_request(answer));
                        bool userGesture = false;
                        for (auto latest = navigations_.rbegin(); url && latest != navigations_.rend(); ++latest) {
                            if (latest->first != *url) continue;
                            userGesture = latest->second;
                            break;
                        }
                        decided = response(
                            {url, webkit_response_policy_decision_is_main_frame_main_resource(answer) != FALSE,
                             webkit_response_policy_decision_is_mime_type_supported(answer) != FALSE, userGesture});
                        break;
                    }
                    default:
                        return FALSE;
                }
                switch (decided) {
                    case PolicyDecision::allow:
                        webkit_policy_decision_use(decision);
                        break;
                    case PolicyDecision::cancel:
                        webkit_policy_decision_ignore(decision);
                        break;
                    case PolicyDecision::download:
                        webkit_policy_decision_download(decision);
                        break;
                }
                return TRUE;
            });
}

std::optional<std::string> LinuxWebView::currentURL() const {
    const char* uri = webkit_web_view_get_uri(view_.get());
    if (!uri || !*uri) return std::nullopt;
    return std::string(uri);
}

void LinuxWebView::evaluate(const std::string& script) {
    webkit_web_view_evaluate_javascript(view_.get(), script.data(), gssize(script.size()), nullptr, nullptr, nullptr,
                                        nullptr, nullptr);
}

morvane::Task<WebView::Result> LinuxWebView::call(std::string body, morvane::JSONObject arguments) {
    auto* state = new CallState;
    const morvane::OneShotEvent<Result> done = state->done;
    const auto [script, parameters] = withArguments(body, arguments);
    webkit_web_view_call_async_javascript_function(view_.get(), script.data(), gssize(script.size()), parameters,
                                                   nullptr, nullptr, nullptr, &callFinished, state);
    co_return co_await done;
}

void LinuxWebView::setMessageHandler(const std::string& name, MessageHandler handler) {
    webkit_user_content_manager_register_script_message_handler_with_reply(content_.get(), name.c_str(), kRelayWorld);
    repeatedReply_.forget();
    const std::string signal = "script-message-with-reply-received::" + name;
    messageHandlers_[name] =
        SignalConnection::connect<gboolean(WebKitUserContentManager*, JSCValue*, WebKitScriptMessageReply*)>(
            content_.get(), signal.c_str(),
            [this, name, handler = std::move(handler)](WebKitUserContentManager*, JSCValue* message,
                                                       WebKitScriptMessageReply* reply) -> gboolean {
                received(name, handler, message, reply);
                return TRUE;
            });
}

void LinuxWebView::received(const std::string& name, const MessageHandler& handler, JSCValue* message,
                            WebKitScriptMessageReply* reply) {
    webkit_script_message_reply_ref(reply);
    auto context = GObjectHandle<JSCContext>::retain(jsc_value_get_context(message));
    const TextBytes text = wholeText(message);
    if (text)
        if (const Result* again = repeatedReply_.again(name, viewOf(text.get())))
            return replyNow(*again, reply, context.get());
    // The handler is asked as the message arrives, so that what it reads of the view (the page
    // shown) is what posted it.
    auto held = std::make_shared<const MessageHandler>(handler);
    Reply handled = (*held)(messageOf(message, text.get()));
    repeatedReply_.replied(name, text ? std::optional(viewOf(text.get())) : std::nullopt, handled);
    // A reply given at once goes back in this turn, as the page's message came.
    if (const Result* now = std::get_if<Result>(&handled)) return replyNow(*now, reply, context.get());
    morvane::spawn(
        answer(std::move(held), std::get<morvane::Task<Result>>(std::move(handled)), reply, std::move(context)));
}

void LinuxWebView::replyNow(const Result& result, WebKitScriptMessageReply* reply, JSCContext* context) {
    if (result.error) return giveReply(result, reply, nullptr);
    std::string text = replyText(result);
    if (text.size() > kShortReply) {
        const GObjectHandle<JSCValue> value(jsc_value_new_string(context, text.c_str()));
        return giveReply(result, reply, value.get());
    }
    // The page's messages come one after another, most often answered true: the reply's script
    // value, made anew for each, is made once for a run of the same short reply.
    if (!shortReply_.value || shortReply_.text != text || jsc_value_get_context(shortReply_.value.get()) != context) {
        shortReply_.value = GObjectHandle<JSCValue>(jsc_value_new_string(context, text.c_str()));
        shortReply_.text = std::move(text);
    }
    giveReply(result, reply, shortReply_.value.get());
}

}  // namespace talvor
