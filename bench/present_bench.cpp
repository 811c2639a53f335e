// Presentation benchmark: shows frames the way the OpenGL presenter does (swap interval 1, then
// glFinish so that the swap has happened when the call returns) and prints statistics of the
// intervals between presents and the frames that missed their vertical blank.
//
// Run it on a real X11 display, full screen, without a compositor, e.g.
//   bench_present_bench --frames 1200 --refresh 60
// Options: --frames N (600; --quick 120), --width W --height H (the screen), --refresh HZ (taken
// from the vertical-blank counter when GLX_OML_sync_control offers one, else from the median
// interval). Xvfb runs it but ignores the swap interval, so its numbers say nothing about a monitor.
//
// Targets: a sanity target everywhere, the median interval at or under 50 ms (the presenter keeps
// up at 20 frames a second at least). Where the presents are paced by a vertical blank whose
// period is known (the vertical-blank counter or --refresh, and presents no faster than it), also
// missed blanks at or under 1% of the frames. Under Xvfb, or with a compositor that ignores the
// swap interval, only the sanity target applies: such a run says nothing about a monitor.
//
// The benchmark loads libX11 and libGL when it starts, so it builds wherever the engine builds.

#include "bench/BenchTarget.h"
#include "platform/core/MonotonicClock.h"

#include <QByteArray>
#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include <dlfcn.h>

// Types and constants only; every function comes through dlsym.
#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xlib.h>

namespace {

// Pairs a dlopen handle with a typed dlsym lookup. It has no destructor, so a library stays loaded
// after its Library goes out of scope; the pointers that load leaves in Api depend on that.
struct Library
{
    void* handle = nullptr;
    // Function is the pointer type the result is cast to. An absent symbol gives null, so a caller
    // has to test the pointer before calling through it.
    template <typename Function>
    Function get(const char* name) const
    {
        return reinterpret_cast<Function>(dlsym(handle, name));
    }
};

// The table of functions the benchmark calls, null until filled. The Xlib and GLX/OpenGL groups
// are required, and load returns false if one is missing. The extension pointers at the end are
// filled by main once a context is current, and may stay null.
struct Api
{
    Display* (*openDisplay)(const char*) = nullptr;
    int (*closeDisplay)(Display*) = nullptr;
    Window (*createWindow)(Display*, Window, int, int, unsigned, unsigned, unsigned, int, unsigned,
                           Visual*, unsigned long, XSetWindowAttributes*) = nullptr;
    Colormap (*createColormap)(Display*, Window, Visual*, int) = nullptr;
    int (*mapRaised)(Display*, Window) = nullptr;
    int (*nextEvent)(Display*, XEvent*) = nullptr;
    int (*destroyWindow)(Display*, Window) = nullptr;
    int (*freeColormap)(Display*, Colormap) = nullptr;
    int (*free)(void*) = nullptr;
    int (*sync)(Display*, Bool) = nullptr;

    XVisualInfo* (*chooseVisual)(Display*, int, int*) = nullptr;
    GLXContext (*createContext)(Display*, XVisualInfo*, GLXContext, Bool) = nullptr;
    Bool (*makeCurrent)(Display*, GLXDrawable, GLXContext) = nullptr;
    void (*destroyContext)(Display*, GLXContext) = nullptr;
    void (*swapBuffers)(Display*, GLXDrawable) = nullptr;
    const char* (*queryExtensions)(Display*, int) = nullptr;
    // Typed here as returning void*, so main casts each result to the type of the member it fills.
    void* (*getProcAddress)(const GLubyte*) = nullptr;
    void (*clearColor)(GLclampf, GLclampf, GLclampf, GLclampf) = nullptr;
    void (*clear)(GLbitfield) = nullptr;
    void (*finish)() = nullptr;

    // Extensions, when offered.
    void (*swapIntervalExt)(Display*, GLXDrawable, int) = nullptr;
    // Unlike the EXT call, the MESA and SGI calls name no drawable: they act on the current
    // context and return 0 on success.
    int (*swapIntervalMesa)(unsigned) = nullptr;
    int (*swapIntervalSgi)(int) = nullptr;
    // Gives three 64-bit values through its last arguments: a system time, the count of vertical
    // blanks and the count of swaps. Only the blank count is used here.
    Bool (*getSyncValues)(Display*, GLXDrawable, int64_t*, int64_t*, int64_t*) = nullptr;
};

// Returns true only when every required pointer is set; otherwise it prints the reason and main
// ends with 2.
bool load(Api& api)
{
    // RTLD_NOW makes unresolved symbols fail here rather than in the middle of a measurement, and
    // RTLD_LOCAL keeps the library's names out of global symbol lookup.
    Library x11{dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL)};
    Library gl{dlopen("libGL.so.1", RTLD_NOW | RTLD_LOCAL)};
    if (!x11.handle || !gl.handle) {
        std::fprintf(stderr, "present_bench: libX11.so.6 or libGL.so.1 cannot be loaded: %s\n", dlerror());
        return false;
    }
    // The cast type is taken from the member itself, so a signature is written once, in Api. A
    // further required function needs a member there, a lookup here and a term in the check below.
    api.openDisplay = x11.get<decltype(api.openDisplay)>("XOpenDisplay");
    api.closeDisplay = x11.get<decltype(api.closeDisplay)>("XCloseDisplay");
    api.createWindow = x11.get<decltype(api.createWindow)>("XCreateWindow");
    api.createColormap = x11.get<decltype(api.createColormap)>("XCreateColormap");
    api.mapRaised = x11.get<decltype(api.mapRaised)>("XMapRaised");
    api.nextEvent = x11.get<decltype(api.nextEvent)>("XNextEvent");
    api.destroyWindow = x11.get<decltype(api.destroyWindow)>("XDestroyWindow");
    api.freeColormap = x11.get<decltype(api.freeColormap)>("XFreeColormap");
    api.free = x11.get<decltype(api.free)>("XFree");
    api.sync = x11.get<decltype(api.sync)>("XSync");
    api.chooseVisual = gl.get<decltype(api.chooseVisual)>("glXChooseVisual");
    api.createContext = gl.get<decltype(api.createContext)>("glXCreateContext");
    api.makeCurrent = gl.get<decltype(api.makeCurrent)>("glXMakeCurrent");
    api.destroyContext = gl.get<decltype(api.destroyContext)>("glXDestroyContext");
    api.swapBuffers = gl.get<decltype(api.swapBuffers)>("glXSwapBuffers");
    api.queryExtensions = gl.get<decltype(api.queryExtensions)>("glXQueryExtensionsString");
    api.getProcAddress = gl.get<decltype(api.getProcAddress)>("glXGetProcAddressARB");
    api.clearColor = gl.get<decltype(api.clearColor)>("glClearColor");
    api.clear = gl.get<decltype(api.clear)>("glClear");
    api.finish = gl.get<decltype(api.finish)>("glFinish");
    // One test after all the lookups, because each failed lookup only leaves a null pointer
    // behind.
    const bool complete = api.openDisplay && api.closeDisplay && api.createWindow && api.createColormap
                          && api.mapRaised && api.nextEvent && api.destroyWindow && api.freeColormap
                          && api.free && api.sync && api.chooseVisual && api.createContext
                          && api.makeCurrent && api.destroyContext && api.swapBuffers
                          && api.queryExtensions && api.getProcAddress && api.clearColor && api.clear
                          && api.finish;
    if (!complete)
        std::fprintf(stderr, "present_bench: a function of libX11 or libGL is missing\n");
    return complete;
}

// Looks for a whole name in a space-separated extension list. A plain substring search would find
// GLX_EXT_swap_control inside GLX_EXT_swap_control_tear. A null list offers nothing.
bool hasExtension(const char* list, const char* name)
{
    if (!list)
        return false;
    // The added spaces let the first and the last name of the list match as well.
    const QByteArray extensions = QByteArray(" ") + list + ' ';
    return extensions.contains(QByteArray(" ") + name + ' ');
}

constexpr int QuickFrames = 120;
constexpr double MaxMedianIntervalMs = 50.0;
constexpr double MaxMissedShare = 1.0; // % of the frames

// Zero stands for "not given": main then takes the screen's width or height, and works out the
// refresh period from the measurements.
struct Options
{
    int frames = 600;
    int width = 0;
    int height = 0;
    double refresh = 0.0;
};

// Fills options from the command line and returns false, after a message, on an unknown option or
// a missing value.
bool parse(int argc, char** argv, Options& options)
{
    bool framesGiven = false;
    for (int i = 1; i < argc; ++i) {
        const char* option = argv[i];
        // The one option without a value; quickRun reads it from argv after the loop.
        if (std::strcmp(option, "--quick") == 0)
            continue;
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (!value) {
            std::fprintf(stderr, "present_bench: %s needs a value\n", option);
            return false;
        }
        // Steps over the value, so that the loop's own increment lands on the next option.
        ++i;
        if (std::strcmp(option, "--frames") == 0) {
            // The minimum keeps the interval list from being empty, which the divisions and
            // percentile need. Text that is no number reads as 0 and so becomes 2.
            options.frames = std::max(2, std::atoi(value));
            framesGiven = true;
        }
        else if (std::strcmp(option, "--width") == 0)
            options.width = std::atoi(value);
        else if (std::strcmp(option, "--height") == 0)
            options.height = std::atoi(value);
        else if (std::strcmp(option, "--refresh") == 0)
            options.refresh = std::atof(value);
        else {
            std::fprintf(stderr, "present_bench: unknown option %s\n", option);
            return false;
        }
    }
    // Decided after the loop so that an explicit --frames wins wherever it stands relative to
    // --quick.
    if (!framesGiven && arvella::bench::quickRun(argc, argv))
        options.frames = QuickFrames;
    return true;
}

// Picks the nearest rank without interpolating. It sorts its own copy, so the caller's intervals
// keep their order of presentation. The list must not be empty: size() - 1 would wrap around.
double percentile(std::vector<double> values, double fraction)
{
    std::sort(values.begin(), values.end());
    // With 600 values, fraction 0.95 gives 0.95 * 599 + 0.5 = 569.55, so index 569; fraction 0.5
    // gives index 300, the upper of the two middle values.
    const std::size_t index = std::min(values.size() - 1, std::size_t(fraction * double(values.size() - 1) + 0.5));
    return values[index];
}

} // namespace

// Sets up the window and context, then the swap interval, times the presents, and turns the
// intervals into statistics and targets. The order matters: the swap-interval calls need the
// mapped window and a current context.
int main(int argc, char** argv)
{
    Options options;
    if (!parse(argc, argv, options))
        return 2;
    // Nothing measured ends with 2.
    Api api;
    if (!load(api))
        return 2;

    Display* display = api.openDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "present_bench: no X11 display (DISPLAY=%s)\n", qgetenv("DISPLAY").constData());
        return 2;
    }
    const int screen = DefaultScreen(display);
    const int width = options.width > 0 ? options.width : DisplayWidth(display, screen);
    const int height = options.height > 0 ? options.height : DisplayHeight(display, screen);

    // GLX_RGBA and GLX_DOUBLEBUFFER stand alone, each size is followed by its minimum in bits, and
    // None ends the list.
    int attributes[] = {GLX_RGBA, GLX_DOUBLEBUFFER, GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8, None};
    XVisualInfo* visual = api.chooseVisual(display, screen, attributes);
    if (!visual) {
        std::fprintf(stderr, "present_bench: no double-buffered RGB visual\n");
        api.closeDisplay(display);
        return 2;
    }
    const Window root = RootWindow(display, screen);
    XSetWindowAttributes windowAttributes{};
    // A window whose visual differs from its parent's needs a colormap of that same visual, or X
    // refuses to create it.
    windowAttributes.colormap = api.createColormap(display, root, visual->visual, AllocNone);
    // StructureNotifyMask is what delivers MapNotify; without it the wait below would not end.
    windowAttributes.event_mask = StructureNotifyMask | ExposureMask;
    // Unredirected and undecorated, as the run window is.
    windowAttributes.override_redirect = True;
    const Window window = api.createWindow(display, root, 0, 0, unsigned(width), unsigned(height), 0,
                                           visual->depth, InputOutput, visual->visual,
                                           CWColormap | CWEventMask | CWOverrideRedirect, &windowAttributes);
    GLXContext context = api.createContext(display, visual, nullptr, True);
    api.mapRaised(display, window);
    // Blocks until the window is mapped, so that no present is timed before then. Other events are
    // dropped.
    for (XEvent event; ;) {
        api.nextEvent(display, &event);
        if (event.type == MapNotify)
            break;
    }
    if (!context || !api.makeCurrent(display, window, context)) {
        std::fprintf(stderr, "present_bench: no OpenGL context\n");
        return 2;
    }

    const char* extensions = api.queryExtensions(display, screen);
    auto proc = [&](const char* name) { return api.getProcAddress(reinterpret_cast<const GLubyte*>(name)); };
    const char* intervalSource = "none (the driver's default)";
    // Only the first extension offered is tried. The list is consulted before the lookup because
    // glXGetProcAddressARB may return a non-null pointer even for a function the driver does not
    // support.
    if (hasExtension(extensions, "GLX_EXT_swap_control")) {
        api.swapIntervalExt = reinterpret_cast<decltype(api.swapIntervalExt)>(proc("glXSwapIntervalEXT"));
        if (api.swapIntervalExt) {
            api.swapIntervalExt(display, window, 1);
            intervalSource = "GLX_EXT_swap_control";
        }
    } else if (hasExtension(extensions, "GLX_MESA_swap_control")) {
        api.swapIntervalMesa = reinterpret_cast<decltype(api.swapIntervalMesa)>(proc("glXSwapIntervalMESA"));
        // A refusal leaves intervalSource at the driver's default, which the report then shows.
        if (api.swapIntervalMesa && api.swapIntervalMesa(1) == 0)
            intervalSource = "GLX_MESA_swap_control";
    } else if (hasExtension(extensions, "GLX_SGI_swap_control")) {
        api.swapIntervalSgi = reinterpret_cast<decltype(api.swapIntervalSgi)>(proc("glXSwapIntervalSGI"));
        if (api.swapIntervalSgi && api.swapIntervalSgi(1) == 0)
            intervalSource = "GLX_SGI_swap_control";
    }
    if (hasExtension(extensions, "GLX_OML_sync_control"))
        api.getSyncValues = reinterpret_cast<decltype(api.getSyncValues)>(proc("glXGetSyncValuesOML"));

    arvella::platform::MonotonicClock clock;
    // Clock counts per millisecond: a frequency of 1,000,000,000 gives 1,000,000.
    const double countsPerMs = double(clock.frequency()) / 1000.0;
    std::vector<double> intervals;
    std::vector<qint64> counters;
    intervals.reserve(std::size_t(options.frames));
    qint64 previous = 0;
    // Runs one present more than asked, since 600 intervals lie between 601 presents.
    for (int frame = 0; frame <= options.frames; ++frame) {
        // Alternating greys: a frame that is shown twice would show as flicker.
        const float grey = frame % 2 ? 0.6f : 0.4f;
        api.clearColor(grey, grey, grey, 1.0f);
        api.clear(GL_COLOR_BUFFER_BIT);
        api.swapBuffers(display, window);
        api.finish();
        // Stamped before the blank counter is read, so that the query does not delay this frame's
        // stamp.
        const qint64 now = clock.counts();
        if (api.getSyncValues) {
            int64_t ust = 0, msc = 0, sbc = 0;
            if (api.getSyncValues(display, window, &ust, &msc, &sbc))
                counters.push_back(qint64(msc));
        }
        // The first frame only starts the clock.
        if (frame > 0)
            intervals.push_back(double(now - previous) / countsPerMs);
        previous = now;
    }

    double sum = 0.0;
    for (double interval : intervals)
        sum += interval;
    const double mean = sum / double(intervals.size());
    double squares = 0.0;
    for (double interval : intervals)
        squares += (interval - mean) * (interval - mean);
    const double deviation = std::sqrt(squares / double(intervals.size()));
    const double median = percentile(intervals, 0.5);

    // The period: as asked, else from the counter of vertical blanks, else the median interval.
    double period = options.refresh > 0.0 ? 1000.0 / options.refresh : 0.0;
    // Holds only if --refresh set the period; otherwise one of the next two branches replaces it.
    const char* periodSource = "--refresh";
    if (period == 0.0 && counters.size() > 1 && counters.back() > counters.front()) {
        // Dividing by blanks rather than by frames keeps missed blanks from stretching the period:
        // 600 intervals lasting 10,100 ms over 606 blanks still give 16.667 ms.
        period = sum / double(counters.back() - counters.front());
        periodSource = "the vertical-blank counter";
    }
    if (period == 0.0) {
        period = median;
        periodSource = "the median interval";
    }

    // A present that took k periods missed k - 1 blanks.
    qint64 missedByTime = 0;
    // With a period of 16.667 ms, an interval of 50 ms rounds to 3 periods and adds 2, while 20 ms
    // rounds to 1 and adds none. An interval under half a period rounds to 0, and the maximum
    // keeps it from subtracting.
    for (double interval : intervals)
        missedByTime += std::max<qint64>(0, qint64(std::llround(interval / period)) - 1);
    // Stays -1 when there are too few counter readings, which keeps "unknown" apart from "none
    // missed".
    qint64 missedByCounter = -1;
    if (counters.size() > 1) {
        missedByCounter = 0;
        // Readings of 100 and then 103 mean that blanks 101 and 102 passed without a new frame, so
        // 2 are added.
        for (std::size_t i = 1; i < counters.size(); ++i)
            missedByCounter += std::max<qint64>(0, counters[i] - counters[i - 1] - 1);
    }

    std::printf("present_bench: %d frames at %d x %d\n", options.frames, width, height);
    std::printf("swap interval:   %s\n", intervalSource);
    std::printf("vblank counter:  %s\n", api.getSyncValues ? "GLX_OML_sync_control" : "none");
    std::printf("period:          %.3f ms (%.3f Hz, from %s)\n", period, 1000.0 / period, periodSource);
    std::printf("interval mean:   %.3f ms\n", mean);
    std::printf("interval sd:     %.3f ms\n", deviation);
    std::printf("interval min:    %.3f ms\n", percentile(intervals, 0.0));
    std::printf("interval median: %.3f ms\n", median);
    std::printf("interval p95:    %.3f ms\n", percentile(intervals, 0.95));
    std::printf("interval p99:    %.3f ms\n", percentile(intervals, 0.99));
    std::printf("interval max:    %.3f ms\n", percentile(intervals, 1.0));
    std::printf("missed frames:   %lld by time", static_cast<long long>(missedByTime));
    if (missedByCounter >= 0)
        std::printf(", %lld by the vertical-blank counter", static_cast<long long>(missedByCounter));
    std::printf("\n");
    // At 60 Hz the first test fires for a mean under 12.5 ms. The second, a period of 2 ms or
    // less, covers a period taken from the median itself, which the mean would hardly undercut.
    if (mean < period * 0.75 || 1000.0 / period >= 500.0)
        std::printf("warning: presents come faster than any refresh: the swap interval is ignored "
                    "(Xvfb, a compositor, or a driver setting); give --refresh for missed frames\n");

    // Missed blanks mean something only where the presents keep to a known period.
    const bool periodKnown = options.refresh > 0.0 || periodSource == std::string_view("the vertical-blank counter");
    // The opposite of the warning's condition, and the period must also come from --refresh or the
    // counter: the median interval would be measured against itself.
    const bool paced = periodKnown && mean >= period * 0.75 && 1000.0 / period < 500.0;
    arvella::bench::BenchTargets targets;
    targets.atMost("interval-median", median, MaxMedianIntervalMs, "ms");
    if (paced) {
        // The counter is preferred because it counts blanks directly, where the time-based figure
        // depends on rounding.
        const qint64 missed = missedByCounter >= 0 ? missedByCounter : missedByTime;
        // Of 600 intervals, 6 missed blanks are exactly 1% and still meet the target; 7 are 1.17%
        // and do not.
        targets.atMost("missed-blanks", 100.0 * double(missed) / double(intervals.size()), MaxMissedShare, "%");
    } else {
        std::printf("not paced by a known vertical blank: only the sanity target applies (no missed-frame target)\n");
    }

    // The context is released before it is destroyed, as GLX puts off destroying one that is still
    // current. The display is closed last because the calls before it use the connection.
    api.makeCurrent(display, None, nullptr);
    api.destroyContext(display, context);
    api.destroyWindow(display, window);
    api.freeColormap(display, windowAttributes.colormap);
    api.free(visual);
    api.closeDisplay(display);
    return targets.exitCode();
}
