/*
 * Keeps the display awake by asking the freedesktop screen-saver service for an inhibition cookie
 * and later handing it back with UnInhibit, both over non-blocking bus calls. setInhibited records
 * the wish in m_wanted, and m_asking keeps Inhibit calls to one outstanding at a time. When a
 * reply arrives after the wish has turned off, the new cookie is released at once. release drops
 * the cookie before sending, so isInhibited turns false without waiting for the bus.
 */
#include "host/platform/screen_saver_inhibitor.hpp"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDebug>

#include "host/host_identity.h"

namespace th {

ScreenSaverInhibitor::ScreenSaverInhibitor() = default;
ScreenSaverInhibitor::ScreenSaverInhibitor(const QDBusConnection& bus) : m_bus(bus) {}

ScreenSaverInhibitor::~ScreenSaverInhibitor() {
    // The bus gives an inhibition back when its owner disconnects; saying so early is only polite.
    if (m_cookie) release();
}

QDBusConnection& ScreenSaverInhibitor::bus() {
    // The default constructor leaves m_bus empty, so the session bus is looked up only on the
    // first call that needs it.
    if (!m_bus) m_bus = QDBusConnection::sessionBus();
    return *m_bus;
}

void ScreenSaverInhibitor::logUnavailable(const QString& why) {
    // Only the first failure is logged, whether it is a missing bus or an error reply; later ones
    // stay silent.
    if (m_loggedUnavailable) return;
    m_loggedUnavailable = true;
    qInfo().noquote() << "The display cannot be kept awake (no screen-saver service):" << why;
}

void ScreenSaverInhibitor::setInhibited(bool on) {
    m_wanted = on;
    if (!on) {
        if (m_cookie) release();
        return;  // an answer still on its way is given back when it arrives
    }
    // A held cookie or a pending call already covers the wish, so a second Inhibit is never sent.
    if (m_cookie || m_asking) return;
    if (!bus().isConnected()) {
        logUnavailable(bus().lastError().message());
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, "Inhibit");
    call << QStringLiteral(TH_HOST_PRODUCT_NAME) << QStringLiteral("Playing a game");
    m_asking = true;
    auto* watcher = new QDBusPendingCallWatcher(bus().asyncCall(call), this);
    // With `this` as the connection's context, the lambda is disconnected when the inhibitor is
    // destroyed.
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        m_asking = false;
        const QDBusPendingReply<uint> reply = *w;
        if (reply.isError()) {
            logUnavailable(reply.error().message());
            return;
        }
        m_cookie = reply.value();
        // Off was asked while the call was pending, so the fresh cookie goes straight back.
        if (!m_wanted) release();
    });
}

void ScreenSaverInhibitor::release() {
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, "UnInhibit");
    call << *m_cookie;
    // The cookie is dropped before the call goes out and the reply is not awaited, so a repeated
    // release cannot send the same cookie twice.
    m_cookie.reset();
    bus().asyncCall(call);
}

}  // namespace th
