// The page's way to the desktop shell. In the application window the shell
// publishes one object, "korvu", on the window's web channel (qwebchannel.js
// and the transport are injected before the page's scripts run). Every call
// goes through korvu.call(id, kind, name, argumentsJson) and is answered once
// by the signal answered(id, success, valueJson); events arrive as
// eventEmitted(name, payloadJson). The interface below is fixed:
//
//   invoke(command, args = {})      -> Promise: resolves with the command's success
//                                      value, rejects with its failure value
//   listen(event, handler)          -> Promise<unlisten()>; handler receives
//                                      { event, payload }
//   currentWindow.minimize() / close() / startDragging() / toggleMaximize()
//                                   -> Promise
//   open(path, withProgram)         -> Promise: asks the shell's address opener to
//                                      open `path` (optionally with a named program)
//   setDesktopTexts(texts)          -> Promise: hands the shell the texts it shows
//                                      by itself, in the interface's language:
//                                      { notificationTitle, notificationBody,
//                                        menuCut, menuCopy, menuPaste, menuSelectAll,
//                                        trayOpen, traySettings, trayQuit,
//                                        trayTooltipServing, trayTooltipNotServing }
//   appSettings                     -> the read-only settings object the shell
//                                      injects before the page's scripts run:
//                                      { accountServiceUrl, googleClientId,
//                                        googleAuthEndpoint, oauthCallbackWaitMs,
//                                        signInTimeoutMs, extensionStorePages }
//   Drag region: an element carrying the attribute data-drag-region (any value
//   but "false") moves the window on a primary-button press and toggles
//   maximize on a double click; installed when this module is first imported.

const NOT_IN_WINDOW = 'The desktop shell is not reachable from this page'

let shell = null // Promise of the native object, made on first use
let nextCallId = 1
const pendingCalls = new Map() // id -> { resolve, reject }
const listeners = new Map() // event name -> Set of handlers

function parseValue(json) {
  try {
    return JSON.parse(json)
  } catch {
    return json
  }
}

function connect() {
  if (shell) return shell
  shell = new Promise((resolve, reject) => {
    const transport = globalThis.qt?.webChannelTransport
    const Channel = globalThis.QWebChannel
    if (!transport || typeof Channel !== 'function') {
      reject(NOT_IN_WINDOW)
      return
    }
    new Channel(transport, (channel) => {
      const native = channel.objects.korvu
      if (!native) {
        reject(NOT_IN_WINDOW)
        return
      }
      native.answered.connect((id, success, valueJson) => {
        const call = pendingCalls.get(id)
        if (!call) return
        pendingCalls.delete(id)
        const value = parseValue(valueJson)
        if (success) call.resolve(value)
        else call.reject(value)
      })
      native.eventEmitted.connect((event, payloadJson) => {
        const handlers = listeners.get(event)
        if (!handlers) return
        const payload = parseValue(payloadJson)
        for (const handler of [...handlers]) {
          try {
            handler({ event, payload })
          } catch (error) {
            console.error(error)
          }
        }
      })
      resolve(native)
    })
  })
  return shell
}

function call(kind, name, args) {
  return connect().then(
    (native) =>
      new Promise((resolve, reject) => {
        const id = nextCallId++
        pendingCalls.set(id, { resolve, reject })
        native.call(id, kind, name, JSON.stringify(args ?? {}))
      }),
  )
}

function builtin(operation, args = {}) {
  return call('builtin', operation, args)
}

export function invoke(command, args = {}) {
  return call('command', command, args)
}

export async function listen(event, handler) {
  await builtin('event:listen', { event })
  if (!listeners.has(event)) listeners.set(event, new Set())
  const entry = (message) => handler(message)
  listeners.get(event).add(entry)
  let listening = true
  return function unlisten() {
    if (!listening) return
    listening = false
    const handlers = listeners.get(event)
    handlers?.delete(entry)
    if (handlers?.size === 0) listeners.delete(event)
    builtin('event:unlisten', { event }).catch(() => {})
  }
}

export const currentWindow = {
  minimize: () => builtin('window:minimize'),
  close: () => builtin('window:close'),
  startDragging: () => builtin('window:start_dragging'),
  toggleMaximize: () => builtin('window:internal_toggle_maximize'),
}

export function open(path, withProgram) {
  return builtin('shell:open', withProgram == null ? { path } : { path, with: withProgram })
}

export function setDesktopTexts(texts) {
  return connect().then((native) => native.setDesktopTexts(JSON.stringify(texts ?? {})))
}

export const appSettings = Object.freeze({ ...(globalThis.__KORVU_SETTINGS__ ?? {}) })

// The drag region: only a press on an element that itself carries the
// attribute counts, not one on its children.
function onMouseDown(event) {
  if (event.button !== 0) return
  const target = event.target
  if (!(target instanceof Element) || !target.hasAttribute('data-drag-region')) return
  if (target.getAttribute('data-drag-region') === 'false') return
  event.preventDefault()
  const action = event.detail === 2 ? currentWindow.toggleMaximize : currentWindow.startDragging
  action().catch(() => {})
}

if (typeof document !== 'undefined' && globalThis.qt?.webChannelTransport) {
  document.addEventListener('mousedown', onMouseDown)
}
