#include "Platform/Linux/WnckDesktopApplications.h"

#define WNCK_I_KNOW_THIS_IS_UNSTABLE
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XRes.h>
#include <gdk/gdkx.h>
#include <gio/gdesktopappinfo.h>
#include <libwnck/libwnck.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "Platform/Linux/GObjectHandle.h"
#include "Platform/Linux/LibraryOnUse.h"
#include "Platform/Linux/ProcessFacts.h"
#include "Platform/Linux/SessionBackend.h"

namespace talvor {

// libwnck, loaded when the windows are first looked at.
struct WnckFunctions {
    static constexpr const char* kLibrary = "libwnck-3.so.0";
    decltype(&wnck_handle_new) handle_new;
    decltype(&wnck_handle_get_default_screen) handle_get_default_screen;
    decltype(&wnck_handle_get_window) handle_get_window;
    decltype(&wnck_screen_force_update) screen_force_update;
    decltype(&wnck_screen_get_active_window) screen_get_active_window;
    decltype(&wnck_screen_get_windows) screen_get_windows;
    decltype(&wnck_screen_get_windows_stacked) screen_get_windows_stacked;
    decltype(&wnck_window_get_xid) get_xid;
    decltype(&wnck_window_get_pid) get_pid;
    decltype(&wnck_window_get_window_type) get_window_type;
    decltype(&wnck_window_get_transient) get_transient;
    decltype(&wnck_window_get_class_group_name) get_class_group_name;
    decltype(&wnck_window_get_class_instance_name) get_class_instance_name;
    decltype(&wnck_window_is_minimized) is_minimized;
    decltype(&wnck_window_minimize) minimize;
    decltype(&wnck_window_unminimize) unminimize;
    decltype(&wnck_window_activate) activate;
    decltype(&wnck_window_close) close;
    decltype(&wnck_application_get_windows) application_get_windows;

    void bindEach(FunctionBinder& binder) {
        binder(handle_new, "wnck_handle_new");
        binder(handle_get_default_screen, "wnck_handle_get_default_screen");
        binder(handle_get_window, "wnck_handle_get_window");
        binder(screen_force_update, "wnck_screen_force_update");
        binder(screen_get_active_window, "wnck_screen_get_active_window");
        binder(screen_get_windows, "wnck_screen_get_windows");
        binder(screen_get_windows_stacked, "wnck_screen_get_windows_stacked");
        binder(get_xid, "wnck_window_get_xid");
        binder(get_pid, "wnck_window_get_pid");
        binder(get_window_type, "wnck_window_get_window_type");
        binder(get_transient, "wnck_window_get_transient");
        binder(get_class_group_name, "wnck_window_get_class_group_name");
        binder(get_class_instance_name, "wnck_window_get_class_instance_name");
        binder(is_minimized, "wnck_window_is_minimized");
        binder(minimize, "wnck_window_minimize");
        binder(unminimize, "wnck_window_unminimize");
        binder(activate, "wnck_window_activate");
        binder(close, "wnck_window_close");
        binder(application_get_windows, "wnck_application_get_windows");
    }
};

// The X server's record of its clients (XRes 1.2), loaded with the windows' first look.
struct XResFunctions {
    static constexpr const char* kLibrary = "libXRes.so.1";
    decltype(&XResQueryExtension) query_extension;
    decltype(&XResQueryVersion) query_version;
    decltype(&XResQueryClientIds) query_client_ids;
    decltype(&XResGetClientPid) get_client_pid;
    decltype(&XResClientIdsDestroy) client_ids_destroy;

    void bindEach(FunctionBinder& binder) {
        binder(query_extension, "XResQueryExtension");
        binder(query_version, "XResQueryVersion");
        binder(query_client_ids, "XResQueryClientIds");
        binder(get_client_pid, "XResGetClientPid");
        binder(client_ids_destroy, "XResClientIdsDestroy");
    }
};

namespace {

// More than any application id is long: a longer property is not read to its end.
constexpr long kPropertyLongs = 64;

std::string fileName(const char* path) {
    if (!path) return "";
    const std::string_view whole(path);
    const std::size_t slash = whole.rfind('/');
    return std::string(slash == std::string_view::npos ? whole : whole.substr(slash + 1));
}

std::string withoutDesktop(std::string id) {
    if (id.ends_with(".desktop")) id.resize(id.size() - std::string_view(".desktop").size());
    return id;
}

bool inCategory(GDesktopAppInfo* entry, std::string_view category) {
    const char* categories = g_desktop_app_info_get_categories(entry);
    for (std::string_view rest = categories ? categories : ""; !rest.empty();) {
        const std::size_t end = std::min(rest.find(';'), rest.size());
        if (rest.substr(0, end) == category) return true;
        rest.remove_prefix(std::min(end + 1, rest.size()));
    }
    return false;
}

std::vector<DesktopEntryFacts> installedEntries() {
    std::vector<DesktopEntryFacts> entries;
    GList* all = g_app_info_get_all();
    for (GList* item = all; item; item = item->next) {
        if (!G_IS_DESKTOP_APP_INFO(item->data)) continue;
        auto* entry = G_DESKTOP_APP_INFO(item->data);
        const char* id = g_app_info_get_id(G_APP_INFO(entry));
        if (!id) continue;
        const char* wmClass = g_desktop_app_info_get_startup_wm_class(entry);
        entries.push_back({withoutDesktop(id), wmClass ? wmClass : "",
                           fileName(g_app_info_get_executable(G_APP_INFO(entry))),
                           inCategory(entry, "TerminalEmulator")});
    }
    g_list_free_full(all, g_object_unref);
    return entries;
}

Display* xDisplay() {
    GdkDisplay* display = gdk_display_get_default();
    return display && GDK_IS_X11_DISPLAY(display) ? gdk_x11_display_get_xdisplay(display) : nullptr;
}

// One property of a window, read under an X error trap (the window may be gone meanwhile): its
// format, item count and bytes; none when it is not there, of another type, or longer than
// `longs` 32-bit units.
struct WindowProperty {
    int format = 0;
    unsigned long count = 0;
    std::string bytes;
};

std::optional<WindowProperty> windowProperty(Display* x, ::Window window, const char* name, Atom type, long longs) {
    GdkDisplay* display = gdk_display_get_default();
    gdk_x11_display_error_trap_push(display);
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(x, window, XInternAtom(x, name, False), 0, longs, False, type, &actual,
                                          &format, &count, &after, &data);
    gdk_x11_display_error_trap_pop_ignored(display);
    std::optional<WindowProperty> read;
    if (status == Success && data && actual == type && after == 0) {
        // Xlib hands 32-bit items as longs.
        const std::size_t unit = format == 32 ? sizeof(long) : format == 16 ? sizeof(short) : 1;
        read = WindowProperty{format, count, std::string(reinterpret_cast<const char*>(data), count * unit)};
    }
    if (data) XFree(data);
    return read;
}

// The toolkit's application id on the window, when set; a window gone meanwhile has none.
std::string gtkApplicationId(gulong window) {
    Display* x = xDisplay();
    if (!x) return "";
    const std::optional<WindowProperty> id =
        windowProperty(x, window, "_GTK_APPLICATION_ID", XInternAtom(x, "UTF8_STRING", False), kPropertyLongs);
    return id && id->format == 8 ? id->bytes : "";
}

// The sandbox's application id of a process that runs in one.
std::string flatpakId(std::int64_t processId) {
    const std::string info = "/proc/" + std::to_string(processId) + "/root/.flatpak-info";
    GKeyFile* file = g_key_file_new();
    std::string id;
    if (g_key_file_load_from_file(file, info.c_str(), G_KEY_FILE_NONE, nullptr))
        if (gchar* name = g_key_file_get_string(file, "Application", "name", nullptr)) {
            id = name;
            g_free(name);
        }
    g_key_file_free(file);
    return id;
}

// The student's: this program's user. A window that names no process is nobody's known.
bool students(std::int64_t processId) {
    return processId > 0 && processFacts::user(processId) == getuid();
}

// The X server's library, where the server keeps the record its clients' processes are asked of:
// a server without it (or an older one) would answer each query with a complaint on standard error.
const XResFunctions* clientRecords(Display* x) {
    static const XResFunctions* const functions = [x]() -> const XResFunctions* {
        const XResFunctions* loaded = loadedOnUse<XResFunctions>();
        int event = 0, error = 0, major = 0, minor = 0;
        if (!loaded || !loaded->query_extension(x, &event, &error) || !loaded->query_version(x, &major, &minor))
            return nullptr;
        return major > 1 || (major == 1 && minor >= 2) ? loaded : nullptr;
    }();
    return functions;
}

// The process of the client that made the window, as the X server took it from the connection
// itself; 0 where the server cannot tell (a client over the network).
std::int64_t serversProcess(Display* x, gulong window) {
    const XResFunctions* xres = clientRecords(x);
    if (!xres) return 0;
    XResClientIdSpec spec{window, XRES_CLIENT_ID_PID_MASK};
    long count = 0;
    XResClientIdValue* values = nullptr;
    GdkDisplay* display = gdk_display_get_default();
    gdk_x11_display_error_trap_push(display);
    const Status status = xres->query_client_ids(x, 1, &spec, &count, &values);
    gdk_x11_display_error_trap_pop_ignored(display);
    std::int64_t process = 0;
    for (long i = 0; status == Success && i < count; ++i)
        if (values[i].spec.mask & XRES_CLIENT_ID_PID_MASK)
            process = std::max<std::int64_t>(xres->get_client_pid(&values[i]), 0);
    if (values) xres->client_ids_destroy(count, values);
    return process;
}

// The window's process: the X server's record of the client first, which a program in a
// sandbox's own process numbering cannot mislead (its _NET_WM_PID there says 1); else as the
// window itself says it (_NET_WM_PID), where it also says it runs on this machine
// (WM_CLIENT_MACHINE). 0 where it cannot be told: a remote client's, or one that names no process.
std::int64_t toldProcess(gulong window) {
    Display* x = xDisplay();
    if (!x) return 0;
    if (const std::int64_t recorded = serversProcess(x, window)) return recorded;
    const std::optional<WindowProperty> pid = windowProperty(x, window, "_NET_WM_PID", XA_CARDINAL, 1);
    const std::optional<WindowProperty> machine =
        windowProperty(x, window, "WM_CLIENT_MACHINE", XA_STRING, kPropertyLongs);
    if (!pid || pid->format != 32 || pid->count != 1 || !machine || machine->format != 8) return 0;
    if (std::string_view(machine->bytes.c_str()) != g_get_host_name()) return 0;
    long told = 0;
    std::memcpy(&told, pid->bytes.data(), sizeof told);
    return told > 0 ? told : 0;
}

std::string executableOf(std::int64_t processId) {
    return processFacts::program(processId).filename().string();
}

// The active window as the X server has it now. libwnck learns of a change in an idle callback,
// which a busy program runs only after a hot key's action: that action would name the window
// that was active before.
WnckWindow* activeWindowNow(const WnckFunctions& wnck, WnckHandle* handle, WnckScreen* screen) {
    WnckWindow* known = wnck.screen_get_active_window(screen);
    Display* x = xDisplay();
    if (!x) return known;
    const std::optional<WindowProperty> read =
        windowProperty(x, DefaultRootWindow(x), "_NET_ACTIVE_WINDOW", XA_WINDOW, 1);
    if (!read || read->format != 32 || read->count != 1) return known;
    unsigned long active = 0;
    std::memcpy(&active, read->bytes.data(), sizeof active);
    if (active == 0) return nullptr;
    // A window too new for libwnck to know yet: what it knows.
    WnckWindow* now = wnck.handle_get_window(handle, active);
    return now ? now : known;
}

std::uint32_t serverTime() {
    GdkWindow* root = gdk_get_default_root_window();
    return root && GDK_IS_X11_WINDOW(root) ? gdk_x11_get_server_time(root) : 0;
}

// libwnck too asks the X server's record first, and the window's _NET_WM_PID only without it.
std::int64_t processOf(const WnckFunctions& wnck, WnckWindow* window) {
    return wnck.get_pid(window);
}

WnckWindow* windowOf(GList* item) {
    return static_cast<WnckWindow*>(item->data);
}

// The windows the desktop lists as applications' windows: panels, docks and the desktop are not.
bool ordinary(const WnckFunctions& wnck, WnckWindow* window) {
    const WnckWindowType type = wnck.get_window_type(window);
    return type == WNCK_WINDOW_NORMAL || type == WNCK_WINDOW_DIALOG || type == WNCK_WINDOW_UTILITY;
}

// A question the application puts to the student: a dialog, or a window that stands for one of
// its others without saying of what type (the standard takes such a window for a dialog).
bool dialog(const WnckFunctions& wnck, WnckWindow* window) {
    const WnckWindowType type = wnck.get_window_type(window);
    return type == WNCK_WINDOW_DIALOG || (type == WNCK_WINDOW_NORMAL && wnck.get_transient(window));
}

// A main window of the application: what a request to quit is sent to.
bool topLevel(const WnckFunctions& wnck, WnckWindow* window) {
    return wnck.get_window_type(window) == WNCK_WINDOW_NORMAL && !wnck.get_transient(window);
}

GObjectHandle<GDesktopAppInfo> entryOf(const std::string& id) {
    if (id.empty() || id.size() > 255 || id.find('/') != std::string::npos) return {};
    return GObjectHandle<GDesktopAppInfo>(g_desktop_app_info_new((id + ".desktop").c_str()));
}

}  // namespace

WnckDesktopApplications::WnckDesktopApplications(std::string ownId, std::function<bool()> selfActive, Log log)
    : ownId_(std::move(ownId)),
      log_(std::move(log)),
      unavailable_(ownId_, std::move(selfActive)),
      monitor_(g_app_info_monitor_get()) {
    entriesChanged_ =
        SignalConnection::connect<void(GAppInfoMonitor*)>(monitor_.get(), "changed", [this](GAppInfoMonitor*) {
            entries_.reset();
            ids_.clear();
        });
}

WnckDesktopApplications::~WnckDesktopApplications() = default;

WnckScreen* WnckDesktopApplications::screen() const {
    if (std::exchange(screenRead_, true)) return screen_;
    std::string why;
    wnck_ = loadedOnUse<WnckFunctions>(&why);
    if (!wnck_) {
        if (log_)
            log_("other programs' windows are out of reach (" + why +
                 "): the distraction shield hides and quits nothing");
        return nullptr;
    }
    // The student's own asks, as a pager makes them: window managers honour them at once.
    handle_ = GObjectHandle<WnckHandle>(wnck_->handle_new(WNCK_CLIENT_TYPE_PAGER));
    screen_ = wnck_->handle_get_default_screen(handle_.get());
    if (!screen_) return nullptr;
    wnck_->screen_force_update(screen_);
    windowClosed_ = SignalConnection::connect<void(WnckScreen*, WnckWindow*)>(
        screen_, "window-closed", [this](WnckScreen*, WnckWindow* window) { ids_.erase(wnck_->get_xid(window)); });
    return screen_;
}

std::unique_ptr<DesktopApplications> WnckDesktopApplications::forDisplay(
    std::string ownId, std::function<bool()> selfActive, const std::function<void(const std::string&)>& log) {
    // XWayland shows only its own clients' windows: on a Wayland session the shield would see
    // some of the student's programs and miss the others.
    if (xDisplay() && !startingSession().wayland)
        return std::make_unique<WnckDesktopApplications>(std::move(ownId), std::move(selfActive), log);
    log("other programs' windows are out of reach on this display: the distraction shield hides and quits nothing");
    return std::make_unique<HeadlessDesktopApplications>(std::move(ownId), std::move(selfActive));
}

std::string WnckDesktopApplications::idOf(WnckWindow* window) const {
    const gulong xid = wnck_->get_xid(window);
    if (const auto known = ids_.find(xid); known != ids_.end()) return known->second;
    const std::int64_t processId = processOf(*wnck_, window);
    WindowFacts facts;
    facts.ownProcess = processId == getpid();
    if (!facts.ownProcess) {
        facts.gtkApplicationId = gtkApplicationId(xid);
        if (processId > 0) {
            facts.flatpakId = flatpakId(processId);
            facts.executable = executableOf(processId);
        }
        if (const char* name = wnck_->get_class_group_name(window)) facts.className = name;
        if (const char* name = wnck_->get_class_instance_name(window)) facts.instanceName = name;
        if (!entries_) entries_ = installedEntries();
    }
    std::string id =
        windowApplication(facts, entries_ ? *entries_ : std::vector<DesktopEntryFacts>{}, ownId_).value_or("");
    ids_[xid] = id;
    return id;
}

bool WnckDesktopApplications::terminal(const std::string& id) const {
    if (id.empty()) return false;
    if (!entries_) entries_ = installedEntries();
    return std::any_of(entries_->begin(), entries_->end(),
                       [&](const DesktopEntryFacts& entry) { return entry.terminal && entry.id == id; });
}

bool WnckDesktopApplications::mine(const RunningApplication& application) const {
    return application.processId == getpid() || (!application.id.empty() && application.id == ownId_);
}

std::optional<RunningApplication> WnckDesktopApplications::applicationOf(std::int64_t processId,
                                                                         WnckWindow* active) const {
    if (!screen() || processId <= 0) return std::nullopt;
    std::optional<RunningApplication> found;
    bool allMinimised = true;
    for (GList* item = wnck_->screen_get_windows(screen()); item; item = item->next) {
        WnckWindow* window = windowOf(item);
        if (processOf(*wnck_, window) != processId || !ordinary(*wnck_, window)) continue;
        if (!found) found = RunningApplication{"", processId};
        if (found->id.empty()) found->id = idOf(window);
        allMinimised = allMinimised && wnck_->is_minimized(window);
        found->active = found->active || window == active;
        found->asking = found->asking || dialog(*wnck_, window);
        found->ownerUntold = found->ownerUntold || toldProcess(wnck_->get_xid(window)) != processId;
    }
    if (!found) return found;
    found->hidden = allMinimised;
    found->foreign = !students(processId);
    found->terminal = terminal(found->id);
    return found;
}

std::optional<RunningApplication> WnckDesktopApplications::frontmost() const {
    WnckScreen* windows = screen();
    if (!wnck_) return unavailable_.frontmost();
    WnckWindow* active = windows ? activeWindowNow(*wnck_, handle_.get(), windows) : nullptr;
    if (!active) return std::nullopt;
    return applicationOf(processOf(*wnck_, active), active);
}

std::vector<RunningApplication> WnckDesktopApplications::running() const {
    std::vector<RunningApplication> list;
    if (!screen()) return list;
    WnckWindow* active = wnck_->screen_get_active_window(screen());
    std::set<std::int64_t> seen;
    for (GList* item = wnck_->screen_get_windows(screen()); item; item = item->next) {
        const std::int64_t processId = processOf(*wnck_, windowOf(item));
        if (!ordinary(*wnck_, windowOf(item)) || processId == getpid() || !seen.insert(processId).second) continue;
        if (auto application = applicationOf(processId, active)) list.push_back(std::move(*application));
    }
    return list;
}

std::optional<RunningApplication> WnckDesktopApplications::application(std::int64_t processId) const {
    return applicationOf(processId, screen() ? wnck_->screen_get_active_window(screen()) : nullptr);
}

std::optional<std::string> WnckDesktopApplications::location(const std::string& id) const {
    const GObjectHandle<GDesktopAppInfo> entry = entryOf(id);
    if (!entry) return std::nullopt;
    const char* file = g_desktop_app_info_get_filename(entry.get());
    return file ? std::optional<std::string>(file) : std::nullopt;
}

bool WnckDesktopApplications::open(const std::string& id) {
    const GObjectHandle<GDesktopAppInfo> entry = entryOf(id);
    return entry && g_app_info_launch(G_APP_INFO(entry.get()), nullptr, nullptr, nullptr);
}

// Every window of the application: of all its processes when it is named, else of its own. Another
// user's window of the same application is never touched; one whose process cannot be told
// is only ever minimised (`terminate` closes none).
std::vector<WnckWindow*> WnckDesktopApplications::windowsOf(const RunningApplication& application) const {
    std::vector<WnckWindow*> windows;
    if (!screen() || mine(application)) return windows;
    for (GList* item = wnck_->screen_get_windows(screen()); item; item = item->next) {
        WnckWindow* window = windowOf(item);
        const std::int64_t processId = processOf(*wnck_, window);
        if (!ordinary(*wnck_, window) || processId == getpid()) continue;
        const bool named =
            processId == application.processId || (!application.id.empty() && idOf(window) == application.id);
        const std::int64_t told = named ? toldProcess(wnck_->get_xid(window)) : 0;
        if (named && (told == 0 || students(told))) windows.push_back(window);
    }
    return windows;
}

void WnckDesktopApplications::hide(const RunningApplication& application) {
    for (WnckWindow* window : windowsOf(application))
        if (!wnck_->is_minimized(window)) wnck_->minimize(window);
}

void WnckDesktopApplications::unhide(const RunningApplication& application) {
    const std::uint32_t time = serverTime();
    for (WnckWindow* window : windowsOf(application))
        if (wnck_->is_minimized(window)) wnck_->unminimize(window, time);
}

void WnckDesktopApplications::activate(const RunningApplication& application) {
    // The most recently used window: the list runs from the bottom of the stack up.
    const std::vector<WnckWindow*> windows = windowsOf(application);
    WnckWindow* top = nullptr;
    for (GList* item = screen() ? wnck_->screen_get_windows_stacked(screen()) : nullptr; item; item = item->next)
        if (std::find(windows.begin(), windows.end(), item->data) != windows.end()) top = windowOf(item);
    if (top) wnck_->activate(top, serverTime());
}

void WnckDesktopApplications::terminate(const RunningApplication& application) {
    if (mine(application) || application.processId <= 0) return;
    const std::optional<RunningApplication> now = this->application(application.processId);
    // A close sent while the application asks something (whether to save, say) would answer
    // for the student, or ask again over the question.
    if (!now || now->asking) return;
    const std::uint32_t time = serverTime();
    for (WnckWindow* window : windowsOf(application))
        if (toldProcess(wnck_->get_xid(window)) == application.processId && topLevel(*wnck_, window))
            wnck_->close(window, time);
}

void WnckDesktopApplications::send(WnckWindow* window, bool launched) {
    if (!window) {
        front_.noWindowActive();
        return;
    }
    const std::string name = idOf(window);
    const std::int64_t process = processOf(*wnck_, window);
    const auto id = name.empty() ? std::nullopt : std::optional<std::string>(name);
    const auto processId = process > 0 ? std::optional<std::int64_t>(process) : std::nullopt;
    // A launch is told apart from the front: the new window's activation, if it comes, tells again.
    if (!launched && !front_.windowActivated(id, processId)) return;
    for (const Activation& observer : observers_) observer(id, processId);
}

void WnckDesktopApplications::observeActivations(Activation observer) {
    observers_.push_back(std::move(observer));
    if (!screen() || observers_.size() > 1) return;
    activeChanged_ = SignalConnection::connect<void(WnckScreen*, WnckWindow*)>(
        screen(), "active-window-changed",
        [this](WnckScreen* screen, WnckWindow*) { send(wnck_->screen_get_active_window(screen), false); });
    applicationOpened_ = SignalConnection::connect<void(WnckScreen*, WnckApplication*)>(
        screen(), "application-opened", [this](WnckScreen*, WnckApplication* application) {
            GList* windows = wnck_->application_get_windows(application);
            if (windows) send(windowOf(windows), true);
        });
}

}  // namespace talvor
