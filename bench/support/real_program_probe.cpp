// Preloaded into the shipped program by bench/real_program_probe.sh: walks the real screens the way a
// player would (New Campaign, the first chapter and faction, the introduction, the map, a sweep of the
// whole map at the smallest zoom, the settings dialog) with ordinary input events and prints one JSON
// object of timings, memory and CPU use on standard output, then ends the process.
//
// Nothing here links against the game: widgets are found by their object names, so the program is
// measured as it ships. The probe polls only while it walks; during the paused-map window it keeps
// no timer but the one that ends the window.
#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>

#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>

namespace {

double nowNs(clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return double(ts.tv_sec) * 1e9 + double(ts.tv_nsec);
}
double steadyMs() { return nowNs(CLOCK_MONOTONIC) / 1e6; }
double mainThreadCpuMs() { return nowNs(CLOCK_THREAD_CPUTIME_ID) / 1e6; }
double processCpuMs() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

/// A field of /proc/self/status in megabytes (VmRSS, VmHWM).
double statusMb(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(key) + ":";
    while (std::getline(in, line)) {
        if (line.rfind(prefix, 0) != 0) continue;
        std::istringstream fields(line.substr(prefix.size()));
        double kb = 0;
        fields >> kb;
        return kb / 1024.0;
    }
    return -1;
}

QWidget* findVisible(const char* name) {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible()) continue;
        if (top->objectName() == name) return top;
        for (QWidget* w : top->findChildren<QWidget*>(name))
            if (w->isVisible()) return w;
    }
    return nullptr;
}

void sendMouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButtons held) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, QPointF(at), QPointF(w->mapToGlobal(at)), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

void click(QWidget* w, QPoint at) {
    sendMouse(w, QEvent::MouseButtonPress, at, Qt::LeftButton);
    sendMouse(w, QEvent::MouseButtonRelease, at, Qt::NoButton);
}
void click(QWidget* w) { click(w, w->rect().center()); }

void wheel(QWidget* w, QPoint delta, Qt::KeyboardModifiers mods) {
    const QPointF at(w->rect().center());
    QWheelEvent e(at, w->mapToGlobal(at), QPoint(), delta, Qt::NoButton, mods, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &e);
}

/// One step of the walk: `ready` is polled until it returns true, then `act` runs.
struct Step {
    const char* name;
    std::function<bool()> ready;
    std::function<void()> act;
};

class Probe : public QObject {
public:
    Probe() {
        if (const char* t0 = std::getenv("TH_PROBE_T0_NS")) m_execNs = std::atof(t0);
        if (const char* s = std::getenv("TH_PROBE_STEP_TIMEOUT_MS")) m_stepTimeoutMs = std::atof(s);
        qApp->installEventFilter(this);
        buildWalk();
        m_poll.setInterval(10);
        QObject::connect(&m_poll, &QTimer::timeout, this, [this] { poll(); });
        // Posted, not timed: the application's event dispatcher does not exist yet.
        QTimer::singleShot(0, this, [this] {
            m_poll.start();
            m_stepStartedMs = steadyMs();
        });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint) return false;
        if (!m_firstPaintSeen) {
            m_firstPaintSeen = true;
            // After this paint has finished: the frame is on its way to the screen.
            QTimer::singleShot(0, this, [this] {
                m_figures["exec_to_first_paint_ms"] = (nowNs(CLOCK_REALTIME) - m_execNs) / 1e6;
                m_figures["cpu_to_first_paint_ms"] = processCpuMs();
            });
        }
        if (m_clickMs > 0) {
            // Painted on the screen or into the navigator's fade picture: either way drawn for the player.
            noteFirstPaint(watched, "scenarioSelectionPage", "new_campaign_to_chapter_screen");
            noteFirstPaint(watched, "chapterCard0", "new_campaign_to_chapter");
        }
        return false;
    }

private:
    /// Records, once, the time since the click at which a paint inside the object named `name` ended.
    void noteFirstPaint(QObject* watched, const char* name, const std::string& figure) {
        if (m_noted.count(figure)) return;
        QObject* o = watched;
        while (o && o->objectName() != QLatin1String(name)) o = o->parent();
        if (!o) return;
        m_noted.insert(figure);
        QTimer::singleShot(0, this, [this, figure] {
            m_figures[figure + "_ms"] = steadyMs() - m_clickMs;
            m_figures[figure + "_main_cpu_ms"] = mainThreadCpuMs() - m_clickCpuMs;
        });
    }

    void buildWalk() {
        auto after = [this](double ms) { return [this, ms] { return steadyMs() - m_stepStartedMs >= ms; }; };
        auto visible = [](const char* name) { return [name] { return findVisible(name) != nullptr; }; };

        m_steps.push_back({"title", [this] { return m_figures.count("exec_to_first_paint_ms") > 0; }, [] {}});
        m_steps.push_back({"title settles", after(1500), [this] {
                               m_figures["rss_title_mb"] = statusMb("VmRSS");
                           }});
        m_steps.push_back({"new campaign", visible("newCampaignButton"), [this] {
                               QWidget* button = findVisible("newCampaignButton");
                               m_clickMs = steadyMs();
                               m_clickCpuMs = mainThreadCpuMs();
                               click(button);
                           }});
        m_steps.push_back({"chapter screen", [this] { return m_figures.count("new_campaign_to_chapter_ms") > 0; },
                           [] {}});
        m_steps.push_back({"chapter", after(800), [] { click(findVisible("chapterCard0")); }});
        m_steps.push_back({"faction", visible("factionCard0"), [] {}});
        m_steps.push_back({"faction settles", after(800), [] { click(findVisible("factionCard0")); }});
        m_steps.push_back({"introduction", visible("skipButton"), [] {}});
        m_steps.push_back({"skip", after(500), [] { click(findVisible("skipButton")); }});
        m_steps.push_back({"introduction done", after(300), [] {
                               // After the skip the text is whole; a tap on the page goes on to the map.
                               if (QWidget* page = findVisible("situationIntroPage")) click(page);
                           }});
        m_steps.push_back({"map", visible("mapView"), [] {}});
        m_steps.push_back({"map settles", after(3000), [this] {
                               m_figures["rss_map_entry_mb"] = statusMb("VmRSS");
                               QWidget* view = findVisible("mapView");
                               for (int i = 0; i < 12; ++i) wheel(view, QPoint(0, -120), Qt::ControlModifier);
                               // To the top-left corner first; the camera stops at the map's edge.
                               wheel(view, QPoint(100000, 100000), Qt::NoModifier);
                               m_sweepStep = 0;
                           }});
        m_steps.push_back({"sweep", [this] { return sweep(); }, [] {}});
        m_steps.push_back({"sweep settles", after(2000), [this] {
                               m_figures["rss_map_sweep_mb"] = statusMb("VmRSS");
                               m_figures["rss_peak_mb"] = statusMb("VmHWM");
                               click(findVisible("settingsButton"));
                           }});
        m_steps.push_back({"settings dialog", after(1500), [this] { startPausedWindow(); }});
    }

    /// One wheel step of a serpentine over the whole map per poll; true once the map is covered.
    bool sweep() {
        if (steadyMs() - m_lastSweepMs < 40) return false;
        m_lastSweepMs = steadyMs();
        QWidget* view = findVisible("mapView");
        if (!view) return false;
        // Rows of 250 view pixels; at the smallest zoom 40 steps of 200 pixels cross the map.
        constexpr int kStepsPerRow = 40, kRows = 12;
        const int row = m_sweepStep / kStepsPerRow;
        if (row >= kRows) return true;
        const int dx = (row % 2 == 0) ? -200 : 200;
        if (m_sweepStep % kStepsPerRow == kStepsPerRow - 1) wheel(view, QPoint(0, -250), Qt::NoModifier);
        else wheel(view, QPoint(dx, 0), Qt::NoModifier);
        ++m_sweepStep;
        // Each step is progress: a loaded machine may take long over the whole sweep.
        m_stepStartedMs = steadyMs();
        return false;
    }

    void startPausedWindow() {
        m_poll.stop();
        const double cpu0 = processCpuMs(), wall0 = steadyMs();
        QTimer::singleShot(10000, this, [this, cpu0, wall0] {
            const double cpu = processCpuMs() - cpu0, wall = steadyMs() - wall0;
            m_figures["paused_map_cpu_percent"] = 100.0 * cpu / wall;
            finish(0, "");
        });
    }

    void poll() {
        if (m_next >= m_steps.size()) return;
        Step& step = m_steps[m_next];
        if (step.ready()) {
            step.act();
            ++m_next;
            m_stepStartedMs = steadyMs();
            return;
        }
        if (steadyMs() - m_stepStartedMs > m_stepTimeoutMs) finish(1, std::string("timed out at step: ") + step.name);
    }

    void finish(int code, const std::string& error) {
        std::string out = "{";
        bool first = true;
        for (const auto& [key, value] : m_figures) {
            char buf[64];
            std::snprintf(buf, sizeof buf, "%.2f", value);
            out += std::string(first ? "" : ", ") + "\"" + key + "\": " + buf;
            first = false;
        }
        if (!error.empty()) out += std::string(first ? "" : ", ") + "\"error\": \"" + error + "\"";
        out += "}\n";
        std::fputs(out.c_str(), stdout);
        std::fflush(stdout);
        // The game is left as it is: closing it would ask the player, and its tear-down is not measured.
        _exit(code);
    }

    std::vector<Step> m_steps;
    std::size_t m_next = 0;
    QTimer m_poll;
    std::map<std::string, double> m_figures;
    double m_execNs = 0;
    double m_stepTimeoutMs = 30000;
    double m_stepStartedMs = 0;
    bool m_firstPaintSeen = false;
    std::set<std::string> m_noted;
    double m_clickMs = 0, m_clickCpuMs = 0;
    double m_lastSweepMs = 0;
    int m_sweepStep = 0;
};

// Created with the application object, before its first paint; it lives as long as the process.
void startProbe() { new Probe; }

[[maybe_unused]] const bool kRegistered = [] {
    qAddPreRoutine(startProbe);
    return true;
}();

}  // namespace
