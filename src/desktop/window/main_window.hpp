#pragma once

#include <QWidget>
#include <string>

#include "desktop/application/desktop_texts.hpp"
#include "desktop/context/app_context.hpp"

class QWebEngineView;
class QWebEnginePage;
class QWebEngineProfile;

namespace korvu::desktop {

// A window of the application: a frameless, transparent top-level widget
// holding one web view, found by its label, never smaller than the minimum
// size of its settings. A right click opens no browser
// menu (no Back, Reload or Save page); in an editable field it opens the edit
// menu Cut, Copy, Paste, Select all, each enabled as the field allows. A
// request to close it (the window manager's, the page's window:close) only
// hides it, and each time a desktop notification says the application goes on
// running in the system tray; while the desktop has no system tray it
// minimizes it instead, without a notification. The menu and the notification
// speak the texts last set (English at first). Main thread only.
class MainWindow : public QWidget {
    Q_OBJECT

  public:
    // The page lives in `profile`; nullptr is the engine's default profile.
    explicit MainWindow(const WindowSettings& settings, QWebEngineProfile* profile = nullptr);

    const std::string& label() const { return label_; }
    QWebEngineView& view() const { return *view_; }
    QWebEnginePage& page() const;

    // Moves the window's outer top-left corner to a position in physical pixels.
    void move_physical(int x, int y);
    // The window's outer size in physical pixels.
    QSize outer_size_physical() const;
    // The texts of the edit menu and the close notification from now on.
    void set_texts(const DesktopTexts& texts) { texts_ = texts; }

  protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void show_edit_menu(const QPoint& position);

    std::string label_;
    QWebEngineView* view_;
    DesktopTexts texts_;
};

}  // namespace korvu::desktop
