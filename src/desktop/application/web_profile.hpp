#pragma once

class QWebEngineProfile;

namespace korvu::desktop {

// The web view's profile of the tray application: a profile on disk whose
// local storage (and cookies) live in the folder web-view of the program's
// data folder (<data>/korvu-zrb/web-view), so what the page remembers (the
// user, the language, the theme) is there at the next start. The HTTP cache
// stays in memory. When no data folder can be named, the message is written
// to standard error and the engine's default profile, which keeps nothing on
// disk, is answered instead. The caller owns a profile made here and deletes
// it after every page that uses it; the engine writes what the profile holds
// when it shuts down. Main thread only, after the QApplication is made.
QWebEngineProfile* application_web_profile();

}  // namespace korvu::desktop
