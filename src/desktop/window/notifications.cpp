/*
 * Sends one Notify call to the freedesktop notification service on the session bus, with no icon,
 * actions or hints. The reply is never read, so a failure such as no service running goes
 * unnoticed by the caller.
 */
#include "desktop/window/notifications.hpp"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QStringList>
#include <QVariantMap>

namespace korvu::desktop {

void show_notification(const std::string& app_name, const std::string& title,
                       const std::string& body) {
    QDBusMessage notify = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"),
        QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    // The values follow the Notify signature in order and type: replaces_id is unsigned and the
    // timeout is a signed int.
    notify << QString::fromStdString(app_name)  // app_name
           << 0u                                // replaces_id: a new notification
           << QString()                         // app_icon
           << QString::fromStdString(title)     // summary
           << QString::fromStdString(body)      // body
           << QStringList()                     // actions
           << QVariantMap()                     // hints
           << -1;                               // expire_timeout: the server's default
    // The pending call that asyncCall returns is dropped; the call does not block.
    QDBusConnection::sessionBus().asyncCall(notify);
}

}  // namespace korvu::desktop
