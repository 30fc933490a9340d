// The page's way to the desktop shell. In the application window this module
// talks to the native side over the window's channel; the implementation lands
// with the desktop shell. The interface below is fixed:
//
//   invoke(command, args = {})      -> Promise: resolves with the command's success
//                                      value, rejects with its failure value
//   listen(event, handler)          -> Promise<unlisten()>; handler receives
//                                      { event, payload }
//   currentWindow.minimize() / close() / startDragging() / toggleMaximize()
//                                   -> Promise
//   open(path, withProgram)         -> Promise (the address opener; see opener.js)
//   appSettings                     -> the read-only settings object the shell
//                                      injects before the page's scripts run:
//                                      { accountServiceUrl, googleClientId,
//                                        googleAuthEndpoint, extensionStorePages }
//   Drag region: an element carrying the attribute data-drag-region (any value
//   but "false") moves the window on a primary-button press and toggles
//   maximize on a double click; installed when this module is first imported.

function notInWindow() {
  return Promise.reject('The desktop shell is not reachable from this page')
}

export function invoke(command, args = {}) {
  return notInWindow()
}

export function listen(event, handler) {
  return notInWindow()
}

export const currentWindow = {
  minimize: notInWindow,
  close: notInWindow,
  startDragging: notInWindow,
  toggleMaximize: notInWindow,
}

export function open(path, withProgram) {
  return notInWindow()
}

export const appSettings = Object.freeze({ ...(globalThis.__KORVU_SETTINGS__ ?? {}) })
