/*
 * Builds a window around one web view and changes what the view does by default. The constructor
 * applies size, frame and transparency from the settings. When page zoom hotkeys are off, it also
 * makes the window an event filter, so Ctrl+wheel and the Ctrl zoom keys are swallowed, even in
 * children the view adds later. Right clicks go to show_edit_menu, which offers edit actions only
 * in editable content. closeEvent keeps the window alive: it hides it and shows a notification, or
 * it minimizes it when no tray exists.
 */
#include "desktop/window/main_window.hpp"

#include <QChildEvent>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QVBoxLayout>
#include <QWebEngineContextMenuRequest>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWheelEvent>
#include <QWindow>
#include <tuple>
#include <utility>

#include "desktop/window/notifications.hpp"

namespace korvu::desktop {
namespace {

bool is_zoom_key(const QKeyEvent& key) {
    // Only Ctrl is tested, so other modifiers held with it still count: Ctrl+Shift+= is a zoom
    // key.
    if (!(key.modifiers() & Qt::ControlModifier)) return false;
    switch (key.key()) {
        case Qt::Key_Plus:
        case Qt::Key_Minus:
        case Qt::Key_Equal:
        case Qt::Key_0:
            return true;
        default:
            return false;
    }
}

}  // namespace

MainWindow::MainWindow(const WindowSettings& settings, QWebEngineProfile* profile)
    : label_(settings.label), view_(new QWebEngineView(this)) {
    // The page is parented to the view, so it is destroyed along with it.
    if (profile != nullptr) view_->setPage(new QWebEnginePage(profile, view_));
    // The custom policy replaces the browser's own menu; a right click outside editable content
    // then shows nothing.
    view_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view_, &QWidget::customContextMenuRequested, this, &MainWindow::show_edit_menu);
    setWindowTitle(QString::fromStdString(settings.title));
    resize(static_cast<int>(settings.width), static_cast<int>(settings.height));
    setMinimumSize(static_cast<int>(settings.min_width), static_cast<int>(settings.min_height));
    if (!settings.decorations) setWindowFlag(Qt::FramelessWindowHint, true);
    if (settings.transparent) {
        // Neither the window nor the web view paints a background: where the
        // page paints nothing, the desktop shows through.
        setAttribute(Qt::WA_TranslucentBackground, true);
        view_->setAttribute(Qt::WA_TranslucentBackground, true);
        view_->page()->setBackgroundColor(Qt::transparent);
    }
    auto* layout = new QVBoxLayout(this);
    // Zero margins let the view fill the whole window, which matters when the window is frameless
    // or transparent.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    // Focusing the window focuses its page.
    setFocusProxy(view_);
    if (!settings.page_zoom_hotkeys) {
        // The web view renders into a child widget made when the page starts;
        // its zoom gestures are filtered wherever they arrive.
        view_->installEventFilter(this);
        // This only covers the children that exist now; the ChildAdded case in eventFilter catches
        // the render widget made later.
        for (QObject* child : view_->children()) child->installEventFilter(this);
    }
}

QWebEnginePage& MainWindow::page() const {
    return *view_->page();
}

void MainWindow::move_physical(int x, int y) {
    const qreal ratio = devicePixelRatioF();
    // Logical position is physical divided by the ratio, truncated: at ratio 2, (301, 100) moves
    // to (150, 50).
    move(static_cast<int>(x / ratio), static_cast<int>(y / ratio));
}

QSize MainWindow::outer_size_physical() const {
    // Multiplies the logical frame size by the ratio: 800x600 at 1.25 gives 1000x750.
    return frameGeometry().size() * devicePixelRatioF();
}

void MainWindow::show_edit_menu(const QPoint& position) {
    const QWebEngineContextMenuRequest* request = view_->lastContextMenuRequest();
    if (request == nullptr || !request->isContentEditable()) return;
    using Flag = QWebEngineContextMenuRequest::EditFlag;
    // The tuples hold references into texts_, which outlive the menu built below only because the
    // texts are copied into the actions.
    const std::tuple<QWebEnginePage::WebAction, Flag, const std::string&> rows[] = {
        {QWebEnginePage::Cut, Flag::CanCut, texts_.menu_cut},
        {QWebEnginePage::Copy, Flag::CanCopy, texts_.menu_copy},
        {QWebEnginePage::Paste, Flag::CanPaste, texts_.menu_paste},
        {QWebEnginePage::SelectAll, Flag::CanSelectAll, texts_.menu_select_all},
    };
    auto* menu = new QMenu(this);
    // The menu deletes itself when closed, so each right click makes a new one without leaking the
    // old.
    menu->setAttribute(Qt::WA_DeleteOnClose, true);
    // Arabic texts read from the right.
    menu->setLayoutDirection(QString::fromStdString(texts_.menu_cut).isRightToLeft()
                                 ? Qt::RightToLeft
                                 : Qt::LeftToRight);
    for (const auto& [action, flag, text] : rows) {
        QAction* item = menu->addAction(QString::fromStdString(text));
        // Each entry is shown but disabled when the field does not allow the action.
        item->setEnabled(request->editFlags().testFlag(flag));
        connect(item, &QAction::triggered, this, [this, action] { page().triggerAction(action); });
    }
    menu->popup(view_->mapToGlobal(position));
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // Ignoring the event keeps the window from closing on both paths below.
    event->ignore();
    // Without a tray there is nothing to bring a hidden window back with.
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        showMinimized();
        return;
    }
    hide();
    show_notification("korvu-zrb", texts_.notification_title, texts_.notification_body);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::ChildAdded:
            if (watched == view_) {
                // Only children added to the view itself get the filter.
                static_cast<QChildEvent*>(event)->child()->installEventFilter(this);
            }
            break;
        case QEvent::Wheel:
            // Returning true swallows the event, so the page never zooms on Ctrl+wheel.
            if (static_cast<QWheelEvent*>(event)->modifiers() & Qt::ControlModifier) return true;
            break;
        case QEvent::ShortcutOverride:
        case QEvent::KeyPress:
            // Both event types are swallowed, so a zoom key reaches the page neither as a shortcut
            // nor as a key press.
            if (is_zoom_key(*static_cast<QKeyEvent*>(event))) return true;
            break;
        default:
            break;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace korvu::desktop
