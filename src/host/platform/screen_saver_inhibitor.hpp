#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <optional>

namespace th {

/// Holds the desktop's screen saver and display power-off off through the freedesktop screen-saver
/// service on the session bus (Inhibit / UnInhibit). Calls never block the caller; where no such service
/// answers, one log line says so and nothing else happens.
class ScreenSaverInhibitor : public QObject {
public:
    static constexpr const char* kService = "org.freedesktop.ScreenSaver";
    static constexpr const char* kPath = "/org/freedesktop/ScreenSaver";
    static constexpr const char* kInterface = "org.freedesktop.ScreenSaver";

    /// On the session bus of the environment, reached when first needed.
    ScreenSaverInhibitor();
    explicit ScreenSaverInhibitor(const QDBusConnection& bus);
    ~ScreenSaverInhibitor() override;

    /// On asks for an inhibition unless one is held or asked for; off gives a held one back (or the one
    /// still on its way, as soon as it arrives).
    void setInhibited(bool on);
    bool isInhibited() const { return m_cookie.has_value(); }

private:
    QDBusConnection& bus();
    void release();
    void logUnavailable(const QString& why);

    std::optional<QDBusConnection> m_bus;
    bool m_wanted = false;
    bool m_asking = false;
    bool m_loggedUnavailable = false;
    std::optional<uint> m_cookie;
};

}  // namespace th
