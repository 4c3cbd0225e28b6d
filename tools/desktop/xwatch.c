/* Reads a window back from the X server as often as it can, and drives the pointer, for the desktop check.
 *
 *   xwatch run OUT -- PROGRAM [ARGS...]
 *       Paints the root window a colour no frame of the game uses, starts PROGRAM, finds its window the
 *       moment it is viewable and reads it back until it has shown its content for 300 ms (at most 5 s).
 *       Writes "key value" lines to OUT (times in ms since the exec), then waits for PROGRAM, appends
 *       "exit_clock_ms" (the monotonic clock when it ended) and exits with its status; SIGTERM and SIGINT
 *       are passed on to it. PROGRAM starts with SIGPIPE's default action, as from a terminal. With
 *       XWATCH_OUTPUT=gone its standard output and error are a pipe whose reader has gone; with
 *       XWATCH_OUTPUT=reader, a pipe that a child "cat" copies to this helper's standard output, as
 *       "| tee" would (end that "cat" to take the reader away); with XWATCH_OUTPUT=closed, its standard
 *       input, output and error closed, as ">&- 2>&- <&-" starts it.
 *   xwatch sig WID
 *       Prints the window's signature now: the mean colour of each cell of a grid, as hex.
 *   xwatch act WID OUT ACTION...
 *       Runs the actions in order, window coordinates: "click X Y" (press, a 1-2 px wiggle, release),
 *       "dclick X Y", "move X Y", "wait MS", "watch MS" (signatures with their time into OUT),
 *       "mark NAME" (a line "# T NAME CLOCK" into OUT, CLOCK the monotonic clock in ms),
 *       "pause X Y W H MS" (minimises the window right after the rectangle changed, restores it MS later
 *       and reads the rectangle again; see pauseProbe), "iconify" (minimises it), "restore" (brings it
 *       back as a task bar does), "desktop N" (moves it to desktop N); each of the last three waits until
 *       the window is off (or on) the screen and marks it, as "mark" does, or marks "NAME_failed" after 5 s.
 */
#define _GNU_SOURCE
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

enum { kCols = 32, kRows = 20 };
/* The root's colour while "run" watches: a see-through window shows it. */
static const unsigned long kRootPixel = 0x00ff00;

static double nowMs(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

static void sleepMs(double ms) {
    if (ms <= 0) return;
    struct timespec t = {(time_t)(ms / 1000), (long)((ms - (time_t)(ms / 1000) * 1000) * 1e6)};
    nanosleep(&t, NULL);
}

/* A window may go away between two requests. */
static int ignoreErrors(Display* d, XErrorEvent* e) {
    (void)d;
    (void)e;
    return 0;
}

static int windowPid(Display* d, Window w) {
    static Atom pidAtom = None;
    if (pidAtom == None) pidAtom = XInternAtom(d, "_NET_WM_PID", False);
    Atom type;
    int format;
    unsigned long n, after;
    unsigned char* data = NULL;
    int pid = -1;
    if (XGetWindowProperty(d, w, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &n, &after, &data) == Success &&
        data && n == 1 && format == 32)
        pid = (int)*(unsigned long*)data;
    if (data) XFree(data);
    return pid;
}

/* A window of `pid` at least 200 px wide among the root's children and grandchildren (a window manager's
 * frame holds the client), or None. */
static Window findWindowOf(Display* d, int pid) {
    Window root = DefaultRootWindow(d), parent, *kids = NULL;
    unsigned int n = 0;
    Window found = None;
    if (!XQueryTree(d, root, &root, &parent, &kids, &n)) return None;
    for (unsigned int i = 0; i < n && found == None; ++i) {
        Window* inner = NULL;
        unsigned int m = 0;
        Window candidates[64];
        unsigned int count = 0;
        candidates[count++] = kids[i];
        Window r2, p2;
        if (XQueryTree(d, kids[i], &r2, &p2, &inner, &m))
            for (unsigned int j = 0; j < m && count < 64; ++j) candidates[count++] = inner[j];
        for (unsigned int j = 0; j < count && found == None; ++j) {
            if (windowPid(d, candidates[j]) != pid) continue;
            XWindowAttributes a;
            if (XGetWindowAttributes(d, candidates[j], &a) && a.width >= 200 && a.class == InputOutput)
                found = candidates[j];
        }
        if (inner) XFree(inner);
    }
    if (kids) XFree(kids);
    return found;
}

static int viewable(Display* d, Window w, int* width, int* height) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, w, &a)) return 0;
    *width = a.width;
    *height = a.height;
    return a.map_state == IsViewable;
}

/* Waits up to `limit` ms until the window is viewable (or not); the time it was, or -1. */
static double awaitViewable(Display* d, Window w, int wanted, double limit) {
    const double t0 = nowMs();
    int width, height;
    while (nowMs() - t0 < limit) {
        const double t = nowMs();
        if (viewable(d, w, &width, &height) == wanted) return t;
        sleepMs(1);
    }
    return -1;
}

/* Asks the window manager for `message` about the window, as a task bar or pager does. */
static void askWindowManager(Display* d, Window w, const char* message, long l0, long l1) {
    XEvent e;
    memset(&e, 0, sizeof e);
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(d, message, False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = l0;
    e.xclient.data.l[1] = l1;
    XSendEvent(d, DefaultRootWindow(d), False, SubstructureNotifyMask | SubstructureRedirectMask, &e);
    XSync(d, False);
}

/* Brings a minimised window back, as a task bar does. */
static void activate(Display* d, Window w) { askWindowManager(d, w, "_NET_ACTIVE_WINDOW", 2, CurrentTime); }

/* Puts the window on desktop `n`. */
static void toDesktop(Display* d, Window w, long n) { askWindowManager(d, w, "_NET_WM_DESKTOP", n, 2); }

/* The desktop the window manager shows now (0 when it does not say). */
static long currentDesktop(Display* d) {
    Atom type;
    int format;
    unsigned long n, after;
    unsigned char* data = NULL;
    long desktop = 0;
    if (XGetWindowProperty(d, DefaultRootWindow(d), XInternAtom(d, "_NET_CURRENT_DESKTOP", False), 0, 1, False,
                           XA_CARDINAL, &type, &format, &n, &after, &data) == Success &&
        data && n == 1)
        desktop = *(long*)data;
    if (data) XFree(data);
    return desktop;
}

/* Reads kRows rows of the window; fills the cells' mean colours (when `cells`) and returns the share of
 * pixels that show nothing of a frame: pure black or the root's colour. -1 when the window cannot be read. */
static double readWindow(Display* d, Window w, int width, int height, unsigned char* cells) {
    long sums[kRows][kCols][4];
    memset(sums, 0, sizeof sums);
    long undrawn = 0, total = 0;
    for (int r = 0; r < kRows; ++r) {
        const int y = (int)((r + 0.5) * height / kRows);
        XImage* img = XGetImage(d, w, 0, y, (unsigned)width, 1, AllPlanes, ZPixmap);
        if (!img) return -1;
        for (int x = 0; x < width; ++x) {
            const unsigned long p = XGetPixel(img, x, 0) & 0xffffff;
            if (p == 0 || p == kRootPixel) ++undrawn;
            ++total;
            long* s = sums[r][x * kCols / width];
            s[0] += (p >> 16) & 0xff;
            s[1] += (p >> 8) & 0xff;
            s[2] += p & 0xff;
            s[3] += 1;
        }
        XDestroyImage(img);
    }
    if (cells)
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kCols; ++c)
                for (int k = 0; k < 3; ++k)
                    cells[(r * kCols + c) * 3 + k] = (unsigned char)(sums[r][c][3] ? sums[r][c][k] / sums[r][c][3] : 0);
    return total ? (double)undrawn / total : 1.0;
}

static void printSig(FILE* out, const unsigned char* cells) {
    for (int i = 0; i < kRows * kCols * 3; ++i) fprintf(out, "%02x", cells[i]);
    fputc('\n', out);
}

/* CPU time of every thread of `pid` so far, in ms (-1 when it cannot be read). */
static double processCpuMs(pid_t pid) {
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/stat", (int)pid);
    FILE* f = fopen(path, "r");
    if (!f) return -1;
    char buf[1024];
    const size_t n = fread(buf, 1, sizeof buf - 1, f);
    fclose(f);
    buf[n] = 0;
    /* utime and stime are the 12th and 13th fields after the command's closing parenthesis. */
    const char* p = strrchr(buf, ')');
    unsigned long utime = 0, stime = 0;
    if (!p || sscanf(p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &utime, &stime) != 2) return -1;
    return (utime + stime) * 1000.0 / sysconf(_SC_CLK_TCK);
}

static pid_t child = -1;
static void passOn(int sig) {
    if (child > 0) kill(child, sig);
}

static int run(const char* outPath, char** argv) {
    Display* d = XOpenDisplay(NULL);
    if (!d) {
        fprintf(stderr, "xwatch: no display\n");
        return 2;
    }
    XSetErrorHandler(ignoreErrors);
    const Window root = DefaultRootWindow(d);
    XSetWindowBackground(d, root, kRootPixel);
    XClearWindow(d, root);
    XSync(d, False);

    signal(SIGTERM, passOn);
    signal(SIGINT, passOn);
    /* The program's output: as given, or a pipe whose reader is gone or is a "cat" of its own. */
    const char* output = getenv("XWATCH_OUTPUT");
    int pipeFds[2] = {-1, -1};
    const int closed = output && !strcmp(output, "closed");
    if (output && *output && !closed) {
        if (pipe(pipeFds) != 0) {
            perror("xwatch: pipe");
            return 2;
        }
        if (!strcmp(output, "reader")) {
            if (fork() == 0) {
                signal(SIGPIPE, SIG_DFL);
                dup2(pipeFds[0], 0);
                close(pipeFds[0]);
                close(pipeFds[1]);
                execlp("cat", "cat", (char*)NULL);
                _exit(127);
            }
        } else if (strcmp(output, "gone")) {
            fprintf(stderr, "xwatch: XWATCH_OUTPUT is gone, reader or closed\n");
            return 2;
        }
        close(pipeFds[0]);  /* with "gone" the pipe has no reader from here on */
    }
    const double t0 = nowMs();
    child = fork();
    if (child == 0) {
        signal(SIGPIPE, SIG_DFL);
        if (pipeFds[1] >= 0) {
            dup2(pipeFds[1], 1);
            dup2(pipeFds[1], 2);
            close(pipeFds[1]);
        }
        if (closed) {
            close(0);
            close(1);
            close(2);
        }
        execvp(argv[0], argv);
        perror("xwatch: exec");
        _exit(127);
    }
    if (pipeFds[1] >= 0) close(pipeFds[1]);

    Window w = None;
    int width = 0, height = 0, status = 0;
    double lastScan = -1e9, tView = -1;
    while (tView < 0) {
        if (waitpid(child, &status, WNOHANG) == child) {
            child = -1;
            break;
        }
        const double t = nowMs();
        if (t - t0 > 60000) break;
        if (t - lastScan > (w == None ? 1 : 20)) {
            const Window found = findWindowOf(d, child);
            if (found != None) w = found;
            lastScan = t;
        }
        if (w != None && viewable(d, w, &width, &height)) tView = nowMs();
        else sleepMs(0.3);
    }

    FILE* out = fopen(outPath, "w");
    if (!out) {
        perror("xwatch: output");
    } else if (tView < 0) {
        fprintf(out, "viewable none\n");
    } else {
        double firstContent = -1, firstShare = -1, worstAfter = 0, drawnSince = -1, cpuAtContent = -1;
        int samples = 0;
        /* The first read against the last: a background that is not the first frame (say, tiled) differs. */
        unsigned char firstCells[kRows * kCols * 3], cells[kRows * kCols * 3];
        for (;;) {
            const double t = nowMs();
            const double share = readWindow(d, w, width, height, cells);
            if (share < 0) break;
            ++samples;
            if (firstShare < 0) {
                firstShare = share;
                memcpy(firstCells, cells, sizeof cells);
            }
            if (share <= 0.02) {
                if (firstContent < 0) {
                    firstContent = t;
                    cpuAtContent = processCpuMs(child);
                }
                if (drawnSince < 0) drawnSince = t;
                if (t - drawnSince >= 300) break;
            } else {
                drawnSince = -1;
                if (firstContent >= 0 && share > worstAfter) worstAfter = share;
            }
            if (t - tView > 5000) break;
        }
        fprintf(out, "wid 0x%lx\nwidth %d\nheight %d\nviewable_ms %.1f\n", w, width, height, tView - t0);
        fprintf(out, "first_content_ms %.1f\n", firstContent < 0 ? -1 : firstContent - t0);
        /* Read at once and drawn: the server showed the frame on mapping the window. */
        const double undrawn = firstContent < 0 ? -1 : firstShare <= 0.02 ? 0 : firstContent - tView;
        fprintf(out, "undrawn_ms %.1f\n", undrawn);
        fprintf(out, "cpu_at_first_content_ms %.0f\n", cpuAtContent);
        fprintf(out, "first_sample_undrawn %.3f\nworst_undrawn_after_content %.3f\nsamples %d\n", firstShare,
                worstAfter, samples);
        if (samples > 0) {
            /* The mean difference, and the share of cells that differ plainly (a mostly dark screen keeps
             * the mean low even when a part of it is wrong). */
            long sum = 0;
            int apart = 0;
            for (int i = 0; i < kRows * kCols; ++i) {
                int cell = 0;
                for (int k = 0; k < 3; ++k) cell += abs((int)firstCells[i * 3 + k] - (int)cells[i * 3 + k]);
                sum += cell;
                if (cell > 3 * 24) ++apart;
            }
            fprintf(out, "first_vs_last %.1f\nfirst_vs_last_cells %.3f\n", (double)sum / (kRows * kCols * 3),
                    (double)apart / (kRows * kCols));
        }
    }
    if (out) fclose(out);
    XCloseDisplay(d);

    if (child > 0) {
        while (waitpid(child, &status, 0) < 0) {
        }
        /* The end's stamp, on the clock the slow disk shim and "act" stamp with. */
        out = fopen(outPath, "a");
        if (out) {
            fprintf(out, "exit_clock_ms %.1f\n", nowMs());
            fclose(out);
        }
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return 1;
}

static void pointerTo(Display* d, Window w, int x, int y) {
    int rx, ry;
    Window unused;
    XTranslateCoordinates(d, w, DefaultRootWindow(d), x, y, &rx, &ry, &unused);
    XTestFakeMotionEvent(d, -1, rx, ry, CurrentTime);
    XSync(d, False);
}

static void button(Display* d, Bool down) {
    XTestFakeButtonEvent(d, 1, down, CurrentTime);
    XSync(d, False);
}

/* A hand never holds still: the pointer moves a pixel or two between press and release. */
static void click(Display* d, Window w, int x, int y) {
    pointerTo(d, w, x, y);
    sleepMs(15);
    button(d, True);
    sleepMs(15);
    pointerTo(d, w, x + 2, y + 1);
    sleepMs(15);
    pointerTo(d, w, x + 1, y);
    sleepMs(15);
    button(d, False);
}

/* Reads a rectangle of the window as RGB bytes; returns 1 when read and drawn (not all black or the root's
 * colour), 0 when read but undrawn, -1 when it cannot be read. */
static int readRect(Display* d, Window w, int x, int y, int rw, int rh, unsigned char* rgb) {
    XImage* img = XGetImage(d, w, x, y, (unsigned)rw, (unsigned)rh, AllPlanes, ZPixmap);
    if (!img) return -1;
    int drawn = 0;
    for (int r = 0; r < rh; ++r)
        for (int c = 0; c < rw; ++c) {
            const unsigned long p = XGetPixel(img, c, r) & 0xffffff;
            if (p != 0 && p != kRootPixel) drawn = 1;
            unsigned char* o = rgb + (r * rw + c) * 3;
            o[0] = (p >> 16) & 0xff;
            o[1] = (p >> 8) & 0xff;
            o[2] = p & 0xff;
        }
    XDestroyImage(img);
    return drawn;
}

/* The window's own pause on minimising, read from a part of it that changes with the game's day (the
 * date): right after a new day shows, the window is minimised; after `ms` it is restored and read again
 * the moment it is viewable. A paused game shows the date it had; "key value" lines (ms since the probe
 * began, -1 when it did not happen) let the caller allow for the time each step took. */
static void pauseProbe(Display* d, Window w, FILE* out, int x, int y, int rw, int rh, double ms) {
    const size_t size = (size_t)rw * rh * 3;
    unsigned char* before = malloc(size);
    unsigned char* now = malloc(size);
    const double t0 = nowMs();
    double prev = -1, seen = -1, iconified = -1, gone = -1, restored = -1, shown = -1, drawn = -1, same = -1,
           changed = -1;
    if (readRect(d, w, x, y, rw, rh, before) == 1) {
        prev = nowMs();
        while (nowMs() - t0 < 5000) {
            const double t = nowMs();
            if (readRect(d, w, x, y, rw, rh, now) != 1) break;
            if (memcmp(now, before, size)) {
                seen = t;
                /* The new date as it stays: two reads alike (a change may be drawn in steps). */
                for (int settle = 0; settle < 10; ++settle) {
                    memcpy(before, now, size);
                    sleepMs(20);
                    if (readRect(d, w, x, y, rw, rh, now) != 1 || !memcmp(now, before, size)) break;
                }
                break;
            }
            prev = t;
            sleepMs(1);
        }
    }
    if (seen >= 0) {
        XIconifyWindow(d, w, DefaultScreen(d));
        XSync(d, False);
        iconified = nowMs();
        gone = awaitViewable(d, w, 0, 5000);
    }
    if (gone >= 0) {
        sleepMs(ms);
        activate(d, w);
        restored = nowMs();
        int width, height;
        while (nowMs() - restored < 10000) {
            if (shown < 0 && viewable(d, w, &width, &height)) shown = nowMs();
            if (shown >= 0) {
                const double t = nowMs();
                const int read = readRect(d, w, x, y, rw, rh, now);
                if (read == 1 && drawn < 0) drawn = t;
                if (read == 1 && same < 0 && !memcmp(now, before, size)) same = t;
                if (read == 1 && same >= 0 && memcmp(now, before, size)) {
                    changed = t;
                    break;
                }
                /* Not the date it had and drawn long enough that a running game would have shown it. */
                if (same < 0 && drawn >= 0 && t - drawn > 3000) break;
            }
            sleepMs(1);
        }
    }
    const double at[] = {prev, seen, iconified, gone, restored, shown, drawn, same, changed};
    const char* names[] = {"read_before_day", "new_day", "minimised", "gone", "restored", "viewable", "drawn",
                           "same_date", "next_date"};
    for (int i = 0; i < 9; ++i) {
        if (at[i] < 0) fprintf(out, "%s -1\n", names[i]);
        else fprintf(out, "%s %.1f\n", names[i], at[i] - t0);
    }
    free(before);
    free(now);
}

static int act(Window w, const char* outPath, int argc, char** argv) {
    Display* d = XOpenDisplay(NULL);
    if (!d) {
        fprintf(stderr, "xwatch: no display\n");
        return 2;
    }
    XSetErrorHandler(ignoreErrors);
    FILE* out = fopen(outPath, "a");
    if (!out) {
        perror("xwatch: output");
        return 2;
    }
    const double t0 = nowMs();
    unsigned char cells[kRows * kCols * 3];
    for (int i = 0; i < argc; ++i) {
        const char* a = argv[i];
        const int has2 = i + 2 < argc, has1 = i + 1 < argc;
        if ((!strcmp(a, "click") || !strcmp(a, "dclick") || !strcmp(a, "move")) && has2) {
            const int x = atoi(argv[i + 1]), y = atoi(argv[i + 2]);
            if (!strcmp(a, "move")) {
                pointerTo(d, w, x, y);
            } else {
                click(d, w, x, y);
                if (!strcmp(a, "dclick")) {
                    sleepMs(90);
                    click(d, w, x, y);
                }
            }
            i += 2;
        } else if (!strcmp(a, "pause") && i + 5 < argc) {
            pauseProbe(d, w, out, atoi(argv[i + 1]), atoi(argv[i + 2]), atoi(argv[i + 3]), atoi(argv[i + 4]),
                       atof(argv[i + 5]));
            i += 5;
        } else if (!strcmp(a, "iconify") || !strcmp(a, "restore") || (!strcmp(a, "desktop") && has1)) {
            const int off = !strcmp(a, "iconify") || (!strcmp(a, "desktop") && atol(argv[i + 1]) != currentDesktop(d));
            if (!strcmp(a, "iconify")) {
                XIconifyWindow(d, w, DefaultScreen(d));
                XSync(d, False);
            } else if (!strcmp(a, "restore")) {
                activate(d, w);
            } else {
                toDesktop(d, w, atol(argv[++i]));
            }
            const double t = awaitViewable(d, w, !off, 5000);
            if (t < 0) fprintf(out, "# %.1f %s_failed %.1f\n", nowMs() - t0, a, nowMs());
            else fprintf(out, "# %.1f %s %.1f\n", t - t0, a, t);
            fflush(out);
        } else if (!strcmp(a, "wait") && has1) {
            sleepMs(atof(argv[++i]));
        } else if (!strcmp(a, "mark") && has1) {
            const double t = nowMs();
            fprintf(out, "# %.1f %s %.1f\n", t - t0, argv[++i], t);
        } else if (!strcmp(a, "watch") && has1) {
            const double until = nowMs() + atof(argv[++i]);
            int width, height;
            while (nowMs() < until) {
                if (!viewable(d, w, &width, &height)) {
                    sleepMs(2);
                    continue;
                }
                const double t = nowMs();
                if (readWindow(d, w, width, height, cells) < 0) continue;
                fprintf(out, "%.1f ", t - t0);
                printSig(out, cells);
                sleepMs(1); /* a sample a millisecond or two: the X server is not to be kept busy */
            }
        } else {
            fprintf(stderr, "xwatch: bad action at \"%s\"\n", a);
            return 2;
        }
    }
    fclose(out);
    XCloseDisplay(d);
    return 0;
}

int main(int argc, char** argv) {
    if (argc >= 5 && !strcmp(argv[1], "run") && !strcmp(argv[3], "--")) return run(argv[2], argv + 4);
    if (argc == 3 && !strcmp(argv[1], "sig")) {
        Display* d = XOpenDisplay(NULL);
        if (!d) return 2;
        XSetErrorHandler(ignoreErrors);
        const Window w = (Window)strtoul(argv[2], NULL, 0);
        int width, height;
        unsigned char cells[kRows * kCols * 3];
        if (!viewable(d, w, &width, &height) || readWindow(d, w, width, height, cells) < 0) return 1;
        printSig(stdout, cells);
        return 0;
    }
    if (argc >= 4 && !strcmp(argv[1], "act")) return act((Window)strtoul(argv[2], NULL, 0), argv[3], argc - 4, argv + 4);
    fprintf(stderr, "usage: xwatch run OUT -- PROGRAM [ARGS] | sig WID | act WID OUT ACTION...\n");
    return 2;
}
