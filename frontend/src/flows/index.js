import { localeTag } from '../dashboard/display.js'

// The flows of the interface's root: sign-in of both kinds, sign-out, the
// converter setup run, the test print, the companion-extension check and the
// theme and language of the page. They act on the root's reactive state and
// reach the outside only through the dependencies handed to createFlows, so
// the root wires the real ones and tests their stand-ins.

export const MESSAGE_DURATION_MS = 5000
// Defaults of the two waits; the shell's settings (oauthCallbackWaitMs,
// signInTimeoutMs) replace them.
export const OAUTH_CALLBACK_TIMEOUT_MS = 60000
export const SIGN_IN_TIMEOUT_MS = 30000
export const DEFAULT_BROWSER = 'chrome'
export const STORE_BROWSERS = ['chrome', 'edge', 'firefox']

export const TEST_PRINT_HTML =
  '<h1>Korvu ZRB Test Print</h1><p>If you can see this, your printer is correctly configured!</p>'

// A stored JSON value, or nothing when the key is absent or its text is not JSON.
function readStoredJson(storage, key) {
  const text = storage.getItem(key)
  if (text == null) return null
  try {
    return JSON.parse(text)
  } catch {
    return null
  }
}

export function emptySetupProgress() {
  return { isSetupRunning: false, currentStep: '', progress: 0, logs: [] }
}

// The printing service needs a converter, which only a setup run that
// succeeded vouches for: the service is active once the last finished run
// succeeded, and stays so while a new run goes on. `state` names what the
// overview says: operational, setting_up (no usable run yet, one is going),
// setup_failed (the last run failed) or not_set_up (no run has finished).
// `printable`: a test page may be asked for. Not while a first run goes on or
// after a failed one; but with no run at all (a Google sign-in runs none) the
// print itself finds out whether a converter is there, as it did before.
export function serviceStatusOf({ setupOutcome, setupProgress }) {
  if (setupOutcome === 'succeeded') return { active: true, state: 'operational', printable: true }
  if (setupProgress?.isSetupRunning) return { active: false, state: 'setting_up', printable: false }
  if (setupOutcome === 'failed') return { active: false, state: 'setup_failed', printable: false }
  return { active: false, state: 'not_set_up', printable: true }
}

// Test prints are told apart by their target: a named printer, or the
// default printer when none is given.
export function testPrintKey(printer) {
  return printer ? `printer:${printer.name}` : 'default'
}

// The root's state as a new start of the page finds it.
export function initialState({ storage, locale }) {
  return {
    isDarkMode: Boolean(readStoredJson(storage, 'darkMode')),
    currentLocale: locale,
    view: 'auth',
    loading: false,
    googleLoading: false,
    error: '',
    success: '',
    user: readStoredJson(storage, 'korvuUser') ?? null,
    setupProgress: emptySetupProgress(),
    // '' until a setup run has finished, then 'succeeded' or 'failed'.
    setupOutcome: '',
    // testPrintKey -> { running, kind ('success' or 'error', '' while running), text }
    testPrints: {},
    extensionStatus: null,
    extensionCheckLoading: false,
    lastBrowser: DEFAULT_BROWSER,
  }
}

// The text a failed step leaves: an error's message, or the text a command
// failed with.
export function failureText(failure) {
  if (typeof failure === 'string') return failure
  if (failure instanceof Error) return failure.message
  if (failure && typeof failure.message === 'string') return failure.message
  return String(failure)
}

// The account service's own words for a failure: its `message` text, or the
// `message` of the `errors` object inside it; nothing when it gives none.
export function serviceMessage(answer) {
  const message = answer?.message
  if (typeof message === 'string' && message) return message
  const inner = message?.errors?.message
  return typeof inner === 'string' && inner ? inner : null
}

// The account service's answer to a password sign-in: the data on success,
// else an Error carrying the text to show. Where the service reports a failure
// its own message is shown; an answer that claims success but carries no
// token (its message is then a success text such as "ok") is not.
export function judgePasswordAnswer(answer, translate) {
  if (answer?.status === true && answer?.data?.access_token) return answer.data
  if (!answer?.status) {
    throw new Error(serviceMessage(answer) ?? translate('auth.errors.refused'))
  }
  throw new Error(translate('auth.errors.unconfirmed'))
}

// The account service's answer to the Google code exchange: any status that is
// not false-like counts, and the token is not looked at.
export function judgeGoogleAnswer(answer, translate) {
  if (!answer?.status) throw new Error(serviceMessage(answer) ?? translate('auth.errors.refused'))
  return answer.data
}

// One "setup-progress" payload read as step, progress and message. The setup
// sends a bare text, which is both the step and the message.
export function readProgressPayload(payload) {
  if (typeof payload === 'string') return { step: payload, progress: 0, message: payload }
  const event = payload ?? {}
  const step = event.step || 'Processing...'
  return { step, progress: event.progress || 0, message: event.message || event.step }
}

// An unguessable value for the authorization request's `state`.
export function generateState(getRandomValues) {
  const bytes = getRandomValues(new Uint8Array(16))
  return Array.from(bytes, (byte) => byte.toString(16).padStart(2, '0')).join('')
}

export function authorizationAddress(settings, redirectUri, state) {
  const parameters = [
    ['client_id', settings.googleClientId ?? ''],
    ['redirect_uri', redirectUri],
    ['response_type', 'code'],
    ['scope', 'openid email profile'],
    ['access_type', 'offline'],
    ['state', state],
  ]
  const query = parameters
    .map(([key, value]) => `${key}=${encodeURIComponent(value)}`)
    .join('&')
  return `${settings.googleAuthEndpoint}?${query}`
}

export function signInAddress(settings) {
  return `${String(settings.accountServiceUrl ?? '').replace(/\/+$/, '')}/api/v1/login`
}

export function storePage(settings, browser) {
  const pages = settings.extensionStorePages ?? {}
  return STORE_BROWSERS.includes(browser) ? pages[browser] : pages.chrome
}

// Wraps `run` so that one call runs at a time: a call while one is going
// starts nothing and is answered with the going one's promise. `busy` is told
// when a run begins (true) and when it has ended (false).
export function oneAtATime(run, busy = () => {}) {
  let going = null
  return (...args) => {
    if (!going) {
      busy(true)
      going = run(...args).finally(() => {
        busy(false)
        going = null
      })
    }
    return going
  }
}

export function createFlows(state, deps) {
  const {
    invoke,
    listen,
    openAddress,
    fetch,
    storage,
    settings,
    getRandomValues,
    now = () => new Date(),
    translate,
    setCatalogueLocale,
    root,
    log = console,
  } = deps

  let runningSetup = null

  function showMessage(text, kind) {
    state.error = ''
    state.success = ''
    if (kind === 'error') state.error = text
    else state.success = text
    setTimeout(() => {
      state.error = ''
      state.success = ''
    }, MESSAGE_DURATION_MS)
  }

  function applyTheme() {
    root.classList.toggle('dark', state.isDarkMode)
    root.classList.toggle('light', !state.isDarkMode)
  }

  function applyLocale() {
    root.setAttribute('lang', state.currentLocale)
    root.setAttribute('dir', state.currentLocale === 'ar' ? 'rtl' : 'ltr')
  }

  function themeChanged() {
    storage.setItem('darkMode', JSON.stringify(state.isDarkMode))
    applyTheme()
  }

  function localeChanged() {
    setCatalogueLocale(state.currentLocale)
    storage.setItem('locale', state.currentLocale)
    applyLocale()
  }

  // Sends a sign-in request and reads its answer as JSON. The whole exchange,
  // body included, is given up after the sign-in time-out. Failures are
  // Errors whose message is a sentence of the catalogue.
  async function requestSignIn(body) {
    const abort = new AbortController()
    const timer = setTimeout(() => abort.abort(), settings.signInTimeoutMs ?? SIGN_IN_TIMEOUT_MS)
    let text
    try {
      const response = await fetch(signInAddress(settings), {
        method: 'POST',
        headers: { 'Content-Type': 'application/json', Accept: 'application/json' },
        body: JSON.stringify(body),
        signal: abort.signal,
      })
      text = await response.text()
    } catch {
      const why = abort.signal.aborted ? 'auth.errors.timed_out' : 'auth.errors.unreachable'
      throw new Error(translate(why))
    } finally {
      clearTimeout(timer)
    }
    try {
      return JSON.parse(text)
    } catch {
      throw new Error(translate('auth.errors.unreadable'))
    }
  }

  // The sign-in token stays with the shell's encrypted store; the page keeps
  // only the user record.
  async function keepSignIn(data) {
    await invoke('store_auth_data', { laravelToken: data?.access_token })
    storage.setItem('korvuUser', String(JSON.stringify(data?.user)))
  }

  async function signInWithPassword({ email, password }) {
    if (!email || !password) {
      showMessage('Enter email and password', 'error')
      return
    }
    state.loading = true
    try {
      const answer = await requestSignIn({ auth: 'Token', email, password })
      const data = judgePasswordAnswer(answer, translate)
      await keepSignIn(data)
      state.user = data.user ?? null
      runSetup()
      state.view = 'dashboard'
      await checkExtension(true, DEFAULT_BROWSER)
      showMessage('Signed in successfully!', 'success')
    } catch (failure) {
      showMessage(failureText(failure), 'error')
    } finally {
      state.loading = false
    }
  }

  async function exchangeGoogleCode(code, redirectUri) {
    const answer = await requestSignIn({
      auth: 'Google',
      google_code: code,
      google_redirect_uri: redirectUri,
    })
    const data = judgeGoogleAnswer(answer, translate)
    await keepSignIn(data)
    return data
  }

  // The user's browser opens the authorization page; the wait for its
  // redirect is bounded by the shell's callback wait.
  async function signInWithGoogle() {
    showMessage('Starting Google authentication...', 'success')
    try {
      const oauthState = generateState(getRandomValues)
      const server = await invoke('start_oauth_server', { state: oauthState })
      if (server?.success !== true) throw new Error('Failed to start OAuth server')
      const redirectUri = `http://127.0.0.1:${server.port}/auth`
      try {
        await openAddress(authorizationAddress(settings, redirectUri, oauthState))
      } catch {
        throw new Error(translate('auth.errors.no_browser'))
      }
      const result = await invoke('wait_for_oauth_callback', {
        timeout: settings.oauthCallbackWaitMs ?? OAUTH_CALLBACK_TIMEOUT_MS,
      })
      if (result?.success !== true) {
        throw new Error(result?.error || translate('auth.messages.auth_failed'))
      }
      const data = await exchangeGoogleCode(result.code, redirectUri)
      state.user = data?.user ?? null
      state.view = 'dashboard'
      showMessage(translate('auth.messages.google_success'), 'success')
    } catch (failure) {
      showMessage(failureText(failure), 'error')
    }
  }

  // One sign-in of each kind at a time: a second Enter or click while one runs
  // starts nothing.
  const loginWithPassword = oneAtATime(signInWithPassword)
  const loginWithGoogle = oneAtATime(signInWithGoogle, (busy) => {
    state.googleLoading = busy
  })

  function resetPassword() {
    showMessage(translate('auth.messages.password_reset_sent'), 'success')
  }

  // The outcome of a test print also stays with its target (a printer's card,
  // the open settings dialog) for as long as the message line shows it. Each
  // print gets a number: only the newest print of a target reports there.
  let lastTestPrint = 0

  function noteTestPrint(key, entry) {
    state.testPrints[key] = entry
    if (entry.running) return
    setTimeout(() => {
      if (state.testPrints[key]?.number === entry.number) delete state.testPrints[key]
    }, MESSAGE_DURATION_MS)
  }

  async function sendTestPrint(printer) {
    const key = testPrintKey(printer)
    const number = ++lastTestPrint
    state.loading = true
    noteTestPrint(key, { number, running: true, kind: '', text: '' })
    let outcome
    try {
      await invoke('print_html_to_printers', {
        req: { html: TEST_PRINT_HTML, printer_type: 'pos', printers: printer ? [printer] : [] },
      })
      outcome = {
        kind: 'success',
        text: printer ? `Test print sent to ${printer.displayName}!` : 'Test print sent!',
      }
    } catch (failure) {
      outcome = { kind: 'error', text: `Print failed: ${failureText(failure)}` }
    } finally {
      state.loading = false
    }
    showMessage(outcome.text, outcome.kind)
    if (state.testPrints[key]?.number === number) {
      noteTestPrint(key, { number, running: false, ...outcome })
    }
  }

  async function signOut() {
    try {
      await invoke('logout_auth_data')
    } catch (failure) {
      log.error('Failed to clear native auth data:', failure)
    }
    state.user = null
    state.extensionStatus = null
    storage.clear()
    state.view = 'auth'
    showMessage('Signed out', 'success')
  }

  function logTime() {
    return now().toLocaleTimeString(localeTag(state.currentLocale), {
      hour: '2-digit',
      minute: '2-digit',
      second: '2-digit',
    })
  }

  function recordProgress(payload) {
    const event = readProgressPayload(payload)
    const progress = state.setupProgress
    progress.currentStep = event.step
    progress.progress = event.progress
    progress.logs.push({ timestamp: logTime(), message: event.message })
  }

  async function installConverter() {
    const progress = state.setupProgress
    progress.isSetupRunning = true
    progress.progress = 0
    progress.logs.splice(0)
    let unlisten = null
    try {
      unlisten = await listen('setup-progress', ({ payload }) => recordProgress(payload))
      await invoke('initialize_korvu_app')
      progress.progress = 100
      progress.currentStep = 'Ready'
      state.setupOutcome = 'succeeded'
    } catch (failure) {
      // The reason stays in the activity log, marked as the run's failure.
      progress.logs.push({ timestamp: logTime(), message: failureText(failure), failed: true })
      state.setupOutcome = 'failed'
      showMessage('Setup failed', 'error')
    } finally {
      progress.isSetupRunning = false
      unlisten?.()
    }
  }

  // One installation at a time: a run asked for while one is going waits for
  // that one, whose outcome is what the screen then shows.
  function runSetup() {
    if (!runningSetup) {
      runningSetup = installConverter().finally(() => {
        runningSetup = null
      })
    }
    return runningSetup
  }

  async function checkExtension(openStore = false, browser = DEFAULT_BROWSER) {
    if (!state.user) return
    state.extensionCheckLoading = true
    state.lastBrowser = browser
    try {
      const status = await invoke('check_browser_extension', { browser })
      state.extensionStatus = status
      log.log(
        `Checking extension for ${browser}. Installed: ${Boolean(status?.installed)}. OpenStore: ${Boolean(openStore)}`,
      )
      if (openStore && !status?.installed) {
        await invoke('open_url_in_browser', { browser, url: storePage(settings, browser) })
      }
    } catch (failure) {
      state.extensionStatus = {
        installed: false,
        message: `Unable to check browser extension: ${failureText(failure)}`,
        install_url: '',
        install_supported: false,
      }
    } finally {
      state.extensionCheckLoading = false
    }
  }

  async function restoreSession() {
    if (!state.user) return
    state.view = 'dashboard'
    runSetup()
    await checkExtension(true, DEFAULT_BROWSER)
  }

  return {
    showMessage,
    applyTheme,
    applyLocale,
    themeChanged,
    localeChanged,
    restoreSession,
    loginWithPassword,
    loginWithGoogle,
    exchangeGoogleCode,
    resetPassword,
    sendTestPrint,
    signOut,
    runSetup,
    checkExtension,
  }
}
