#pragma once

#include <QWidget>
#include <functional>
#include <string>

#include "desktop/context/app_context.hpp"

class QWebEngineView;
class QWebEnginePage;
class QWebEngineProfile;
class QWebChannel;

namespace korvu::desktop {

// An event of a window that listeners are told about.
struct WindowEvent {
    enum class Kind { CloseRequested };
    Kind kind;
    // For a close request: calling it keeps the window from closing.
    std::function<void()> prevent_close;
};

class MainWindow;
using WindowEventListener = std::function<void(MainWindow&, const WindowEvent&)>;

// A window of the application: a frameless, transparent top-level widget
// holding one web view, found by its label. A right click opens no browser
// menu (no Back, Reload or Save page); in an editable field it opens the edit
// menu Cut, Copy, Paste, Select all, each enabled as the field allows.
class MainWindow : public QWidget {
    Q_OBJECT

  public:
    // The page lives in `profile`; nullptr is the engine's default profile.
    MainWindow(const WindowSettings& settings, WindowEventListener listener,
               QWebEngineProfile* profile = nullptr);

    const std::string& label() const { return label_; }
    QWebEngineView& view() const { return *view_; }
    QWebEnginePage& page() const;

    // Moves the window's outer top-left corner to a position in physical pixels.
    void move_physical(int x, int y);
    // The window's outer size in physical pixels.
    QSize outer_size_physical() const;

  protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void show_edit_menu(const QPoint& position);

    std::string label_;
    QWebEngineView* view_;
    WindowEventListener listener_;
};

}  // namespace korvu::desktop
