// The interface's state (src/composables) wired to stand-ins of everything
// outside the page: a shell whose commands answer from a table, an account
// service answering like fetch, the page storage in memory, a root element
// that notes its classes and attributes, a fixed clock and random source, and
// the page's own catalogue.
import { watch } from 'vue'
import { createInterfaceState } from '../../src/composables/index.js'
import { createCatalogue } from '../../src/i18n/index.js'

export const USER = { id: 7, name: 'Rana Haddad', email: 'rana@example.test' }
export const PRINTER = { name: 'A', displayName: 'Front Desk', options: { width: '80' }, is_default: true }

export const SETTINGS = {
  accountServiceUrl: 'https://accounts.example.test/',
  googleClientId: 'client 42.apps',
  googleAuthEndpoint: 'https://auth.example.test/o/oauth2/v2/auth',
  extensionStorePages: {
    chrome: 'https://store.example.test/chrome',
    edge: 'https://store.example.test/edge',
    firefox: 'https://store.example.test/firefox',
  },
}

export function memoryStorage(entries = {}) {
  const values = new Map(Object.entries(entries))
  return {
    getItem: (key) => (values.has(key) ? values.get(key) : null),
    setItem: (key, value) => values.set(key, String(value)),
    removeItem: (key) => values.delete(key),
    clear: () => values.clear(),
    entries: () => Object.fromEntries(values),
  }
}

export function deferred() {
  let resolve, reject
  const promise = new Promise((res, rej) => {
    resolve = res
    reject = rej
  })
  return { promise, resolve, reject }
}

// A shell whose commands answer from a table: a value, a function of the
// arguments, or a Promise; `fail(text)` makes the command fail with that text.
export const fail = (text) => ({ failWith: text })

// A login answer the stand-in service never gives: the request hangs until the
// page aborts it.
export const SILENT = Symbol('silent')

export const settle = () => new Promise((resolve) => setTimeout(resolve, 0))

export const signedIn = (data) => ({ status: true, message: 'ok', data })

export function setUp({ answers = {}, login = null, storage = {}, locale = 'en', settings = {}, openAddress } = {}) {
  const calls = []
  const handlers = new Map()
  const unlistened = []
  const requests = []
  const opened = []
  const logged = []
  const desktopTexts = []
  const store = memoryStorage(storage)
  const catalogue = createCatalogue(locale)
  const root = {
    classes: new Set(),
    attributes: {},
    classList: {
      toggle(name, on) {
        if (on) root.classes.add(name)
        else root.classes.delete(name)
      },
    },
    setAttribute(name, value) {
      root.attributes[name] = value
    },
  }

  const table = {
    store_auth_data: null,
    logout_auth_data: null,
    initialize_korvu_app: null,
    find_converter: '/usr/bin/wkhtmltopdf',
    check_browser_extension: { installed: true, browser_name: 'chrome' },
    open_url_in_browser: null,
    print_html_to_printers: null,
    start_oauth_server: { success: true, port: 5173, error: null },
    wait_for_oauth_callback: { success: true, code: 'code-9', error: null },
    ...answers,
  }

  async function invoke(command, args) {
    calls.push(args === undefined ? { command } : { command, args })
    let answer = table[command]
    if (typeof answer === 'function') answer = answer(args)
    answer = await answer
    if (answer && typeof answer === 'object' && 'failWith' in answer) throw answer.failWith
    return answer
  }

  async function listen(event, handler) {
    handlers.set(event, handler)
    return () => {
      unlistened.push(event)
      handlers.delete(event)
    }
  }

  // Answers like fetch: a body text (an object is sent as JSON), a network
  // failure for an Error, and for SILENT nothing until the signal aborts.
  async function fetchStandIn(url, init) {
    requests.push({ url, ...init })
    const answer = await (typeof login === 'function' ? login(init) : login)
    if (answer instanceof Error) throw answer
    if (answer === SILENT) {
      return new Promise((_, reject) => {
        init.signal.addEventListener('abort', () => reject(new DOMException('aborted', 'AbortError')))
      })
    }
    return { text: async () => (typeof answer === 'string' ? answer : JSON.stringify(answer)) }
  }

  const state = createInterfaceState({
    invoke,
    listen,
    openAddress: openAddress ?? (async (address) => opened.push(address)),
    fetch: fetchStandIn,
    storage: store,
    settings: { ...SETTINGS, ...settings },
    getRandomValues: (bytes) => bytes.map((_, i) => i * 17),
    now: () => new Date(2026, 11, 12, 14, 3, 9),
    locale,
    translate: (key, values) => catalogue.global.t(key, values ?? {}),
    setCatalogueLocale: (language) => {
      catalogue.global.locale.value = language
    },
    root,
    setDesktopTexts: async (texts) => desktopTexts.push(texts),
    log: { log: (...line) => logged.push(line), error: (...line) => logged.push(line) },
  })

  // Every change of the two busy flags, as it happens.
  const loadingWrites = []
  const printingWrites = []
  watch(() => state.signIn.loading, (busy) => loadingWrites.push(busy), { flush: 'sync' })
  watch(() => state.testPrint.printing, (busy) => printingWrites.push(busy), { flush: 'sync' })

  const commands = (name) => calls.filter((call) => call.command === name)
  const emit = (event, payload) => handlers.get(event)?.({ event, payload })
  return {
    ...state,
    calls,
    commands,
    requests,
    opened,
    logged,
    desktopTexts,
    store,
    root,
    emit,
    unlistened,
    loadingWrites,
    printingWrites,
    catalogue,
  }
}
