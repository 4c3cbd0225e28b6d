#include "host/platform/display_connection.hpp"

#include <QString>
#include <QtGlobal>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#if TH_HOST_XCB
#include <xcb/xcb.h>
#endif

namespace th {

namespace {

struct HeldMessage {
    QtMsgType type;
    std::string category, file, function;
    int line;
    QString text;
};

QtMessageHandler g_previousHandler = nullptr;
std::vector<HeldMessage>* g_held = nullptr;

void passOn(const HeldMessage& m) {
    const QMessageLogContext context(m.file.c_str(), m.line, m.function.c_str(), m.category.c_str());
    if (g_previousHandler) g_previousHandler(m.type, context, m.text);
}

/// Whether the toolkit said, during the start, something in `category` that begins with `words`.
bool toolkitSaid(const char* category, const char* words) {
    for (const HeldMessage& m : *g_held)
        if (m.category == category && m.text.startsWith(QLatin1String(words))) return true;
    return false;
}

/// Whether `chosenPlatform` (QT_QPA_PLATFORM, null or empty when unset) is the X platform, the toolkit's
/// default here; "xcb" may carry options after a colon.
bool isXPlatform(const char* chosenPlatform) {
    return !chosenPlatform || std::string_view(chosenPlatform).empty() ||
           std::string_view(chosenPlatform).starts_with("xcb");
}

/// Whether the X display answers: when the X platform plugin failed before it tried, the display is not
/// to blame. Not asked again after the toolkit could not connect (an unreachable host would take as long
/// a second time).
bool displayAnswers(const char* display) {
    if (toolkitSaid("qt.qpa.xcb", "could not connect to display") || !display || !*display) return false;
#if TH_HOST_XCB
    // xcb waits for the server's reply without a limit, and a hung server accepts and never replies. The
    // check runs on a thread of its own that is left behind when it takes too long: the program ends right
    // after (_Exit), and the thread with it. Simpler than a connection of our own, which would have to
    // resolve the name and speak the X setup with its authorisation as xcb does.
    try {
        std::promise<bool> answered;
        std::future<bool> answer = answered.get_future();
        std::thread([answered = std::move(answered), name = std::string(display)]() mutable {
            xcb_connection_t* connection = xcb_connect(name.c_str(), nullptr);
            const bool answers = xcb_connection_has_error(connection) == 0;
            xcb_disconnect(connection);
            answered.set_value(answers);
        }).detach();
        return answer.wait_for(std::chrono::seconds(3)) == std::future_status::ready && answer.get();
    } catch (const std::system_error&) {
        return false;  // no thread to ask on: not asked
    }
#else
    return toolkitSaid("qt.qpa.plugin", "Could not load the Qt platform plugin");
#endif
}

void duringDisplayStart(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtFatalMsg) {
        const char* platform = std::getenv("QT_QPA_PLATFORM");
        const char* display = std::getenv("DISPLAY");
        // The X display is asked only when X is the platform that failed: another one's own lines say why.
        const bool x = isXPlatform(platform);
        const bool answers = x && displayAnswers(display);
        const bool pluginFailed = answers || !x;
        // The toolkit's own lines say what it found (with QT_DEBUG_PLUGINS=1, why the plugin failed); only
        // its closing advice to reinstall, in this fatal message, is dropped.
        if (pluginFailed)
            for (const HeldMessage& m : *g_held) passOn(m);
        std::string message = displayStartFailure(platform, display, answers);
        // The toolkit reads the variable as a number: empty or 0 leaves its plugin lines off.
        if (pluginFailed && qEnvironmentVariableIntValue("QT_DEBUG_PLUGINS") <= 0)
            message += " Start the game with QT_DEBUG_PLUGINS=1 to see why.";
        std::fprintf(stderr, "Tarnhollow: %s\n", message.c_str());
        std::fflush(stderr);
        std::_Exit(1);
    }
    if (g_held)
        g_held->push_back({type, context.category ? context.category : "", context.file ? context.file : "",
                           context.function ? context.function : "", context.line, text});
}

QtMessageHandler g_beforeWatch = nullptr;
std::function<void()>* g_onLost = nullptr;

void watchingTheDisplay(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (g_beforeWatch) g_beforeWatch(type, context, text);
    // Qt's own words, right before it calls exit(1).
    if (type == QtWarningMsg && text.startsWith(QLatin1String("The X11 connection broke")) && g_onLost && *g_onLost) {
        auto onLost = std::move(*g_onLost);
        *g_onLost = nullptr;
        onLost();
    }
}

}  // namespace

std::string displayStartFailure(const char* chosenPlatform, const char* display, bool displayAnswers) {
    if (!isXPlatform(chosenPlatform))
        return "the display platform \"" + std::string(chosenPlatform) +
               "\" chosen with QT_QPA_PLATFORM could not be started.";
    if (displayAnswers)
        return "the X platform plugin (xcb) could not be loaded, though the X display \"" + std::string(display) +
               "\" (DISPLAY) answers: a library it needs may be missing or damaged (the toolkit's lines above say "
               "what it found).";
    if (!display || !*display)
        return std::string("no display is set (DISPLAY is ") + (display ? "empty" : "not set") +
               "): start the game from a desktop session, or set DISPLAY to the X display to show it on.";
    return "the X display \"" + std::string(display) +
           "\" (DISPLAY) could not be opened: no X server answers there, or it refused the game.";
}

DisplayStartGuard::DisplayStartGuard() {
    g_held = new std::vector<HeldMessage>;
    g_previousHandler = qInstallMessageHandler(duringDisplayStart);
}

DisplayStartGuard::~DisplayStartGuard() {
    qInstallMessageHandler(g_previousHandler);
    std::vector<HeldMessage> held = std::move(*g_held);
    delete g_held;
    g_held = nullptr;
    for (const HeldMessage& m : held) passOn(m);
}

void watchForLostDisplay(std::function<void()> onLost) {
    if (!g_onLost) g_onLost = new std::function<void()>;  // never freed: a message may come during exit
    *g_onLost = std::move(onLost);
    QtMessageHandler before = qInstallMessageHandler(watchingTheDisplay);
    if (before != watchingTheDisplay) g_beforeWatch = before;
}

}  // namespace th
