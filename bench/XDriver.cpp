// bench_xdriver: starts programs on an X server and times what a user sees, from outside.
//
// Reads one command a line on stdin (fields separated by tabs) and answers one line on stdout:
//   spawn NAME CMD [ARG...]   waits until no window named NAME is viewable (a previous
//                             instance's may outlive its process for a moment), starts CMD;
//                             answers "MS PID" when a window named NAME is viewable
//   focus NAME                activates NAME and waits until it holds the keyboard; answers "ok"
//   key COMBO                 presses a key ("alt+c", "Return", "shift+Tab"); answers "ok"
//   type TEXT                 types lower-case letters, digits and blanks; answers "ok"
//   keymap COMBO NAME         presses a key; answers the ms until a window named NAME is viewable
//   keyunmap COMBO NAME       presses a key; answers the ms until no window named NAME is viewable
//   close NAME                the window's close box (WM_DELETE_WINDOW); answers the ms until
//                             no window named NAME is viewable
//   tracked                   handles the events so far; answers how many windows it watches
// A wait that lasts longer than 60 s answers "timeout" and ends the driver with exit code 1.
// Keys go through the XTest extension (libXtst, loaded at run time), as real key presses.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <dlfcn.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kTimeout = std::chrono::seconds(60);

Display* dpy = nullptr;
Window root = 0;
Atom netWmName = 0, utf8String = 0, wmProtocols = 0, wmDeleteWindow = 0, netActiveWindow = 0;
std::set<Window> tracked; // the top-level windows that exist, each forgotten when destroyed

using FakeKeyFn = int (*)(Display*, unsigned int, Bool, unsigned long);
FakeKeyFn fakeKey = nullptr;

int IgnoreErrors(Display*, XErrorEvent*) {
    return 0; // windows come and go: a request on a vanished one is no fault here
}

void Track(Window w) {
    if (tracked.insert(w).second)
        XSelectInput(dpy, w, StructureNotifyMask | PropertyChangeMask);
}

// The window's name; false when the window no longer exists (destroyed before the driver could
// watch it, so that no DestroyNotify comes).
bool NameOf(Window w, std::string& name) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    name.clear();
    if (XGetWindowProperty(dpy, w, netWmName, 0, 1024, False, utf8String, &type, &format, &count,
                           &after, &data) != Success)
        return false;
    if (data) {
        name.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
    }
    if (name.empty()) {
        char* legacy = nullptr;
        if (XFetchName(dpy, w, &legacy) && legacy) {
            name = legacy;
            XFree(legacy);
        }
    }
    return true;
}

bool Viewable(Window w) {
    XWindowAttributes a;
    return XGetWindowAttributes(dpy, w, &a) && a.map_state == IsViewable;
}

Window ViewableNamed(const std::string& wanted) {
    std::string name;
    for (auto it = tracked.begin(); it != tracked.end();) {
        if (!NameOf(*it, name)) {
            it = tracked.erase(it);
            continue;
        }
        if (name == wanted && Viewable(*it))
            return *it;
        ++it;
    }
    return 0;
}

// Handles the events Xlib has read or can read without waiting: new top-level windows are
// watched, destroyed ones forgotten.
void HandleEvents() {
    while (XPending(dpy)) {
        XEvent e;
        XNextEvent(dpy, &e);
        if (e.type == CreateNotify && e.xcreatewindow.parent == root)
            Track(e.xcreatewindow.window);
        else if (e.type == DestroyNotify)
            tracked.erase(e.xdestroywindow.window);
    }
}

// Handles the pending events, then tests `done`, waiting for more events until it holds.
bool WaitUntil(const std::function<bool()>& done) {
    const auto deadline = Clock::now() + kTimeout;
    XSync(dpy, False);
    for (;;) {
        HandleEvents();
        if (done())
            return true;
        // The round trips of `done` may have read events into Xlib's queue, where they no longer
        // wake poll(): handle them first.
        if (XQLength(dpy) > 0)
            continue;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return false;
        pollfd p{ConnectionNumber(dpy), POLLIN, 0};
        poll(&p, 1, int(std::min<long long>(left, 20))); // also re-tests what events do not say
    }
}

double MsSince(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

void Press(KeySym sym, bool down) {
    const KeyCode code = XKeysymToKeycode(dpy, sym);
    fakeKey(dpy, code, down ? True : False, CurrentTime);
}

bool SendKey(const std::string& combo) {
    std::vector<KeySym> keys;
    std::stringstream in(combo);
    std::string part;
    while (std::getline(in, part, '+')) {
        KeySym sym = NoSymbol;
        if (part == "alt")
            sym = XK_Alt_L;
        else if (part == "ctrl")
            sym = XK_Control_L;
        else if (part == "shift")
            sym = XK_Shift_L;
        else
            sym = XStringToKeysym(part.c_str());
        if (sym == NoSymbol)
            return false;
        keys.push_back(sym);
    }
    for (KeySym k : keys)
        Press(k, true);
    for (auto it = keys.rbegin(); it != keys.rend(); ++it)
        Press(*it, false);
    XFlush(dpy);
    return true;
}

bool TypeText(const std::string& text) {
    for (char c : text) {
        const std::string key = c == ' ' ? "space" : std::string(1, c);
        if (!SendKey(key))
            return false;
    }
    return true;
}

Window FocusedTopLevel() {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(dpy, &focus, &revert);
    return focus;
}

bool Activate(const std::string& name) {
    const auto deadline = Clock::now() + kTimeout;
    while (Clock::now() < deadline) {
        Window w = 0;
        if (!WaitUntil([&] { return (w = ViewableNamed(name)) != 0; }))
            return false;
        if (FocusedTopLevel() != w) {
            XEvent e{};
            e.xclient.type = ClientMessage;
            e.xclient.window = w;
            e.xclient.message_type = netActiveWindow;
            e.xclient.format = 32;
            e.xclient.data.l[0] = 2; // from a pager: the window manager obeys at once
            e.xclient.data.l[1] = CurrentTime;
            XSendEvent(dpy, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
            XFlush(dpy);
        }
        // The program may ask for another window's activation a moment later: the focus must
        // stay for a while.
        int steady = 0;
        for (; steady < 5; ++steady) {
            usleep(20000);
            XSync(dpy, False);
            if (FocusedTopLevel() != w)
                break;
        }
        if (steady == 5)
            return true;
    }
    return false;
}

void SendClose(Window w) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = wmProtocols;
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(wmDeleteWindow);
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(dpy, w, False, NoEventMask, &e);
    XFlush(dpy);
}

std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> out;
    std::stringstream in(line);
    std::string f;
    while (std::getline(in, f, '\t'))
        out.push_back(f);
    return out;
}

pid_t Spawn(const std::vector<std::string>& argv) {
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(2, 1); // its output must not mix with the answers on stdout
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    return pid;
}

} // namespace

int main() {
    signal(SIGCHLD, SIG_IGN); // started programs are ended by the caller, never waited for
    dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        std::fprintf(stderr, "bench_xdriver: cannot open the display\n");
        return 1;
    }
    void* xtst = dlopen("libXtst.so.6", RTLD_NOW);
    fakeKey = xtst ? reinterpret_cast<FakeKeyFn>(dlsym(xtst, "XTestFakeKeyEvent")) : nullptr;
    if (!fakeKey) {
        std::fprintf(stderr, "bench_xdriver: libXtst.so.6 is missing (Debian: libxtst6)\n");
        return 1;
    }
    XSetErrorHandler(IgnoreErrors);
    root = DefaultRootWindow(dpy);
    netWmName = XInternAtom(dpy, "_NET_WM_NAME", False);
    utf8String = XInternAtom(dpy, "UTF8_STRING", False);
    wmProtocols = XInternAtom(dpy, "WM_PROTOCOLS", False);
    wmDeleteWindow = XInternAtom(dpy, "WM_DELETE_WINDOW", False);
    netActiveWindow = XInternAtom(dpy, "_NET_ACTIVE_WINDOW", False);
    XSelectInput(dpy, root, SubstructureNotifyMask);
    XSync(dpy, False);

    std::string line;
    while (std::getline(std::cin, line)) {
        const std::vector<std::string> f = Fields(line);
        if (f.empty())
            continue;
        const std::string& cmd = f[0];
        bool ok = true;
        std::string answer = "ok";
        char buffer[64];
        if (cmd == "spawn" && f.size() >= 3) {
            // The X server destroys an ended client's windows after the process is gone: the
            // start would otherwise be timed against the old window.
            ok = WaitUntil([&] { return ViewableNamed(f[1]) == 0; });
            const auto t0 = Clock::now();
            const pid_t pid = ok ? Spawn({f.begin() + 2, f.end()}) : 0;
            ok = ok && WaitUntil([&] { return ViewableNamed(f[1]) != 0; });
            std::snprintf(buffer, sizeof buffer, "%.2f %d", MsSince(t0), int(pid));
            answer = buffer;
        } else if (cmd == "focus" && f.size() == 2) {
            ok = Activate(f[1]);
        } else if (cmd == "key" && f.size() == 2) {
            ok = SendKey(f[1]);
        } else if (cmd == "type" && f.size() == 2) {
            ok = TypeText(f[1]);
        } else if ((cmd == "keymap" || cmd == "keyunmap") && f.size() == 3) {
            const bool appear = cmd == "keymap";
            XSync(dpy, False);
            const auto t0 = Clock::now();
            ok = SendKey(f[1]) && WaitUntil([&] { return (ViewableNamed(f[2]) != 0) == appear; });
            std::snprintf(buffer, sizeof buffer, "%.2f", MsSince(t0));
            answer = buffer;
        } else if (cmd == "close" && f.size() == 2) {
            Window w = 0;
            ok = WaitUntil([&] { return (w = ViewableNamed(f[1])) != 0; });
            const auto t0 = Clock::now();
            if (ok) {
                SendClose(w);
                ok = WaitUntil([&] { return ViewableNamed(f[1]) == 0; });
            }
            std::snprintf(buffer, sizeof buffer, "%.2f", MsSince(t0));
            answer = buffer;
        } else if (cmd == "tracked" && f.size() == 1) {
            XSync(dpy, False);
            HandleEvents();
            answer = std::to_string(tracked.size());
        } else {
            std::fprintf(stderr, "bench_xdriver: unknown command: %s\n", line.c_str());
            return 2;
        }
        if (!ok) {
            std::cout << "timeout" << std::endl;
            std::fprintf(stderr, "bench_xdriver: gave up on: %s\n", line.c_str());
            return 1;
        }
        std::cout << answer << std::endl;
    }
    return 0;
}
