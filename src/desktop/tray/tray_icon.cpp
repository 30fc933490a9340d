/*
 * Builds the tray icon with its menu and later renames the menu's entries. build_tray_icon tags
 * each action with its item id as the action's object name, and set_tray_menu_texts finds actions
 * by that name, so both must be given items with the same ids.
 */
#include "desktop/tray/tray_icon.hpp"

#include <QCursor>
#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QSystemTrayIcon>

namespace korvu::desktop {

Result<QSystemTrayIcon*> build_tray_icon(const QImage& icon, const std::vector<MenuItem>& items,
                                         std::function<void(const std::string&)> on_choice,
                                         QObject* owner) {
    if (icon.isNull()) return failure("failed to build the tray icon: the icon is empty");
    auto* tray = new QSystemTrayIcon(QIcon(QPixmap::fromImage(icon)), owner);
    auto* menu = new QMenu();
    // The menu has no parent, so this connection is what deletes it once the tray is destroyed.
    QObject::connect(tray, &QObject::destroyed, menu, &QObject::deleteLater);
    for (const MenuItem& item : items) {
        QAction* action = menu->addAction(QString::fromStdString(item.text));
        action->setObjectName(QString::fromStdString(item.id));
        // The tray is the connection's context, so choices stop once the tray is gone, and each
        // lambda keeps its own copy of the id.
        QObject::connect(action, &QAction::triggered, tray,
                         [on_choice, id = item.id] { on_choice(id); });
    }
    tray->setContextMenu(menu);
    // A left click opens the same menu where the pointer is.
    QObject::connect(tray, &QSystemTrayIcon::activated, tray,
                     [menu](QSystemTrayIcon::ActivationReason reason) {
                         // Only the Trigger reason opens the menu here; other activation reasons,
                         // such as a double click, do nothing.
                         if (reason == QSystemTrayIcon::Trigger) menu->popup(QCursor::pos());
                     });
    tray->show();
    return tray;
}

void set_tray_menu_texts(QSystemTrayIcon& tray, const std::vector<MenuItem>& items) {
    QMenu* menu = tray.contextMenu();
    if (menu == nullptr || items.empty()) return;
    // Arabic texts read from the right.
    menu->setLayoutDirection(QString::fromStdString(items.front().text).isRightToLeft()
                                 ? Qt::RightToLeft
                                 : Qt::LeftToRight);
    for (QAction* action : menu->actions()) {
        for (const MenuItem& item : items) {
            // An action whose id matches no item keeps its text, and an item with no action is
            // ignored.
            if (action->objectName().toStdString() == item.id) {
                action->setText(QString::fromStdString(item.text));
            }
        }
    }
}

}  // namespace korvu::desktop
