import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import {
  authorizationAddress,
  createFlows,
  generateState,
  initialState,
  readProgressPayload,
  serviceStatusOf,
  testPrintKey,
} from '../../src/flows/index.js'
import { createCatalogue, messages } from '../../src/i18n/index.js'

const USER = { id: 7, name: 'Rana Haddad', email: 'rana@example.test' }
const PRINTER = { name: 'A', displayName: 'Front Desk', options: { width: '80' }, is_default: true }

const SETTINGS = {
  accountServiceUrl: 'https://accounts.example.test/',
  googleClientId: 'client 42.apps',
  googleAuthEndpoint: 'https://auth.example.test/o/oauth2/v2/auth',
  extensionStorePages: {
    chrome: 'https://store.example.test/chrome',
    edge: 'https://store.example.test/edge',
    firefox: 'https://store.example.test/firefox',
  },
}

function memoryStorage(entries = {}) {
  const values = new Map(Object.entries(entries))
  return {
    getItem: (key) => (values.has(key) ? values.get(key) : null),
    setItem: (key, value) => values.set(key, String(value)),
    removeItem: (key) => values.delete(key),
    clear: () => values.clear(),
    entries: () => Object.fromEntries(values),
  }
}

function deferred() {
  let resolve, reject
  const promise = new Promise((res, rej) => {
    resolve = res
    reject = rej
  })
  return { promise, resolve, reject }
}

// A shell whose commands answer from a table: a value, a function of the
// arguments, or a Promise; `fail(text)` makes the command fail with that text.
const fail = (text) => ({ failWith: text })

// The sentences a failed sign-in shows, in English.
const SAYS = messages.en.auth.errors

// A login answer the stand-in service never gives: the request hangs until the
// page aborts it.
const SILENT = Symbol('silent')

function setUp({ answers = {}, login = null, storage = {}, locale = 'en', settings = {}, openAddress } = {}) {
  const calls = []
  const handlers = new Map()
  const unlistened = []
  const requests = []
  const opened = []
  const logged = []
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
  const state = initialState({ storage: store, locale })
  const loadingWrites = []
  const watched = new Proxy(state, {
    set(target, key, value) {
      if (key === 'loading') loadingWrites.push(value)
      target[key] = value
      return true
    },
  })

  const table = {
    store_auth_data: null,
    logout_auth_data: null,
    initialize_korvu_app: null,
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

  const flows = createFlows(watched, {
    invoke,
    listen,
    openAddress: openAddress ?? (async (address) => opened.push(address)),
    fetch: fetchStandIn,
    storage: store,
    settings: { ...SETTINGS, ...settings },
    getRandomValues: (bytes) => bytes.map((_, i) => i * 17),
    now: () => new Date(2026, 11, 12, 14, 3, 9),
    translate: (key) => catalogue.global.t(key),
    setCatalogueLocale: (language) => {
      catalogue.global.locale.value = language
    },
    root,
    log: { log: (...line) => logged.push(line), error: (...line) => logged.push(line) },
  })

  const commands = (name) => calls.filter((call) => call.command === name)
  const emit = (event, payload) => handlers.get(event)?.({ event, payload })
  return { state, flows, calls, commands, requests, opened, logged, store, root, emit, unlistened, loadingWrites, catalogue }
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 0))

const signedIn = (data) => ({ status: true, message: 'ok', data })

describe('password sign-in', () => {
  it('sends the request object with its keys in order to the account service', async () => {
    const env = setUp({ login: signedIn({ access_token: 't-1', user: USER }) })
    await env.flows.loginWithPassword({ email: ' rana@example.test', password: 'pw ' })
    expect(env.requests).toHaveLength(1)
    const [request] = env.requests
    expect(request.url).toBe('https://accounts.example.test/api/v1/login')
    expect(request.method).toBe('POST')
    expect(request.headers).toEqual({ 'Content-Type': 'application/json', Accept: 'application/json' })
    expect(request.body).toBe('{"auth":"Token","email":" rana@example.test","password":"pw "}')
  })

  it('signs in: token to the shell, user kept, setup run, extension checked, dashboard', async () => {
    const env = setUp({
      login: signedIn({ access_token: 't-1', user: USER }),
      answers: { check_browser_extension: { installed: false } },
    })
    await env.flows.loginWithPassword({ email: 'rana@example.test', password: 'pw' })
    expect(env.commands('store_auth_data')).toEqual([{ command: 'store_auth_data', args: { laravelToken: 't-1' } }])
    expect(env.store.entries()).toEqual({ korvuUser: JSON.stringify(USER) })
    expect(env.state.user).toEqual(USER)
    expect(env.state.view).toBe('dashboard')
    expect(env.commands('initialize_korvu_app')).toHaveLength(1)
    expect(env.commands('check_browser_extension')[0].args).toEqual({ browser: 'chrome' })
    expect(env.commands('open_url_in_browser')[0].args).toEqual({
      browser: 'chrome',
      url: 'https://store.example.test/chrome',
    })
    expect(env.state.success).toBe('Signed in successfully!')
    expect(env.state.error).toBe('')
    expect(env.loadingWrites).toEqual([true, false])
  })

  // The service's own words where it reports a failure; a sentence of ours
  // where it gives none, or where it claims success without a token (its
  // message is then a success text such as "ok").
  it.each([
    ['status as the text true', { status: 'true', message: 'ok', data: { access_token: 't', user: USER } }, SAYS.unconfirmed],
    ['status 1', { status: 1, data: { access_token: 't', user: USER } }, SAYS.unconfirmed],
    ['an empty token', { status: true, message: 'ok', data: { access_token: '', user: USER } }, SAYS.unconfirmed],
    ['no data at all', { status: true }, SAYS.unconfirmed],
    [
      'the nested error message',
      { status: false, message: { errors: { message: 'Wrong password' } } },
      'Wrong password',
    ],
    ['a plain message', { status: false, message: 'Invalid credentials' }, 'Invalid credentials'],
    ['a message without a status', { message: 'Server Error' }, 'Server Error'],
    ['no message', { status: false }, SAYS.refused],
    ['a message object without a text', { status: false, message: { errors: {} } }, SAYS.refused],
    ['an answer that is not an object', 'null', SAYS.refused],
  ])('fails on %s', async (_, answer, shown) => {
    const env = setUp({ login: answer, storage: { darkMode: 'true' } })
    await env.flows.loginWithPassword({ email: 'a@b.test', password: 'pw' })
    expect(env.state.error).toBe(shown)
    expect(env.state.success).toBe('')
    expect(env.state.view).toBe('auth')
    expect(env.state.user).toBe(null)
    expect(env.store.entries()).toEqual({ darkMode: 'true' })
    expect(env.calls).toEqual([])
    expect(env.loadingWrites).toEqual([true, false])
  })

  it.each([
    ['an unreachable service', new TypeError('Failed to fetch'), {}, SAYS.unreachable],
    ['an answer that is not JSON', '<html><title>502 Bad Gateway</title></html>', {}, SAYS.unreadable],
    ['an empty answer', '', {}, SAYS.unreadable],
    [
      'a failing store_auth_data',
      signedIn({ access_token: 't', user: USER }),
      { store_auth_data: fail('Failed to save auth data') },
      'Failed to save auth data',
    ],
  ])('shows the cause of %s and stays signed out', async (_, login, answers, shown) => {
    const env = setUp({ login, answers })
    await env.flows.loginWithPassword({ email: 'a@b.test', password: 'pw' })
    expect(env.state.error).toBe(shown)
    expect(env.state.view).toBe('auth')
    expect(env.state.user).toBe(null)
    expect(env.store.entries()).toEqual({})
    expect(env.commands('initialize_korvu_app')).toEqual([])
    expect(env.loadingWrites).toEqual([true, false])
  })

  it.each([
    ['no e-mail', '', 'pw'],
    ['no password', 'a@b.test', ''],
  ])('asks for both values with %s, without a request or busy state', async (_, email, password) => {
    const env = setUp({ login: signedIn({ access_token: 't', user: USER }) })
    await env.flows.loginWithPassword({ email, password })
    expect(env.state.error).toBe('Enter email and password')
    expect(env.requests).toEqual([])
    expect(env.loadingWrites).toEqual([])
  })

  it('gives up on a service that never answers after the sign-in time-out', async () => {
    const env = setUp({ login: SILENT, settings: { signInTimeoutMs: 80 } })
    const started = Date.now()
    await env.flows.loginWithPassword({ email: 'a@b.test', password: 'pw' })
    expect(Date.now() - started).toBeGreaterThanOrEqual(70)
    expect(env.requests[0].signal.aborted).toBe(true)
    expect(env.state.error).toBe(SAYS.timed_out)
    expect(env.state.view).toBe('auth')
    expect(env.calls).toEqual([])
    expect(env.loadingWrites).toEqual([true, false])
  })

  it('waits 30 s for the service unless the settings say otherwise', async () => {
    vi.useFakeTimers()
    try {
      const env = setUp({ login: SILENT })
      const done = env.flows.loginWithPassword({ email: 'a@b.test', password: 'pw' })
      await vi.advanceTimersByTimeAsync(29_999)
      expect(env.requests[0].signal.aborted).toBe(false)
      expect(env.state.loading).toBe(true)
      await vi.advanceTimersByTimeAsync(1)
      await done
      expect(env.state.error).toBe(SAYS.timed_out)
      expect(env.state.loading).toBe(false)
    } finally {
      vi.useRealTimers()
    }
  })

  it('runs one sign-in at a time: a second Enter while one runs sends nothing', async () => {
    const answer = deferred()
    const env = setUp({ login: () => answer.promise.then(() => signedIn({ access_token: 't', user: USER })) })
    // The stand-in awaits the answer before it hands over the body.
    const first = env.flows.loginWithPassword({ email: 'a@b.test', password: 'pw' })
    const second = env.flows.loginWithPassword({ email: 'a@b.test', password: 'pw' })
    expect(second).toBe(first)
    answer.resolve()
    await Promise.all([first, second])
    expect(env.requests).toHaveLength(1)
    expect(env.commands('store_auth_data')).toHaveLength(1)
    expect(env.loadingWrites).toEqual([true, false])
    // Once it has ended, the next one is sent.
    env.state.view = 'auth'
    await env.flows.loginWithPassword({ email: 'a@b.test', password: 'pw' })
    expect(env.requests).toHaveLength(2)
  })

  it('never keeps the token in the page storage', async () => {
    const env = setUp({ login: signedIn({ access_token: 'secret-token', user: USER }) })
    await env.flows.loginWithPassword({ email: 'a@b.test', password: 'pw' })
    expect(JSON.stringify(env.store.entries())).not.toContain('secret-token')
  })

  it('an answer without data.user leaves a remembered user that the next start does not take', async () => {
    const env = setUp({ login: signedIn({ access_token: 't' }) })
    await env.flows.loginWithPassword({ email: 'a@b.test', password: 'pw' })
    expect(env.state.view).toBe('dashboard')
    const stored = env.store.getItem('korvuUser')
    expect(() => JSON.parse(stored)).toThrow()
    expect(initialState({ storage: env.store, locale: 'en' }).user).toBe(null)
  })
})

describe('Google sign-in', () => {
  it('passes a fresh state to the callback server and opens the authorization address', async () => {
    const env = setUp({ login: signedIn({ access_token: 'g-1', user: USER }) })
    await env.flows.loginWithGoogle()
    const expectedState = generateState((bytes) => bytes.map((_, i) => i * 17))
    expect(env.commands('start_oauth_server')).toEqual([
      { command: 'start_oauth_server', args: { state: expectedState } },
    ])
    expect(env.opened).toEqual([
      'https://auth.example.test/o/oauth2/v2/auth?client_id=client%2042.apps' +
        '&redirect_uri=http%3A%2F%2F127.0.0.1%3A5173%2Fauth&response_type=code' +
        '&scope=openid%20email%20profile&access_type=offline&state=' +
        expectedState,
    ])
    expect(env.commands('wait_for_oauth_callback')[0].args).toEqual({ timeout: 60000 })
    expect(env.requests[0].body).toBe(
      '{"auth":"Google","google_code":"code-9","google_redirect_uri":"http://127.0.0.1:5173/auth"}',
    )
    expect(env.commands('store_auth_data')[0].args).toEqual({ laravelToken: 'g-1' })
    expect(env.store.entries()).toEqual({ korvuUser: JSON.stringify(USER) })
    expect(env.state.view).toBe('dashboard')
    expect(env.state.user).toEqual(USER)
    expect(env.state.success).toBe('Successfully signed in with Google!')
    // No setup run and no extension check after this kind of sign-in.
    expect(env.commands('initialize_korvu_app')).toEqual([])
    expect(env.commands('check_browser_extension')).toEqual([])
    expect(env.loadingWrites).toEqual([])
  })

  it('uses the redirect address of the port the server took', async () => {
    const env = setUp({
      login: signedIn({ access_token: 'g', user: USER }),
      answers: { start_oauth_server: { success: true, port: 40123 } },
    })
    await env.flows.loginWithGoogle()
    expect(env.opened[0]).toContain('redirect_uri=http%3A%2F%2F127.0.0.1%3A40123%2Fauth')
    expect(JSON.parse(env.requests[0].body).google_redirect_uri).toBe('http://127.0.0.1:40123/auth')
  })

  it.each([
    ['the text true', 'true'],
    ['1', 1],
    ['any text', 'yes'],
    ['true', true],
  ])('counts status %s as success, without looking at the token', async (_, status) => {
    const env = setUp({ login: { status, data: { user: USER } } })
    const data = await env.flows.exchangeGoogleCode('c', 'http://127.0.0.1:5173/auth')
    expect(data).toEqual({ user: USER })
    expect(env.commands('store_auth_data')).toHaveLength(1)
  })

  it.each([
    ['absent', {}, SAYS.refused],
    ['false', { status: false, message: 'Code expired' }, 'Code expired'],
    ['null', { status: null }, SAYS.refused],
    ['0', { status: 0, message: 'Nope' }, 'Nope'],
    ['empty text', { status: '' }, SAYS.refused],
  ])('fails on status %s', async (_, answer, shown) => {
    const env = setUp({ login: answer })
    await env.flows.loginWithGoogle()
    expect(env.state.error).toBe(shown)
    expect(env.state.view).toBe('auth')
    expect(env.commands('store_auth_data')).toEqual([])
    expect(env.store.entries()).toEqual({})
  })

  it.each([
    ['a server that did not start', { start_oauth_server: { success: false, port: 0 } }, 'Failed to start OAuth server'],
    ['a server start that failed', { start_oauth_server: fail('Address in use') }, 'Address in use'],
    [
      'a callback time-out',
      { wait_for_oauth_callback: { success: false, code: null, error: 'Timeout waiting for OAuth callback' } },
      'Timeout waiting for OAuth callback',
    ],
    ['a callback without an error text', { wait_for_oauth_callback: { success: false } }, 'Authentication failed'],
  ])('shows %s', async (_, answers, shown) => {
    const env = setUp({ answers, login: signedIn({ access_token: 'g', user: USER }) })
    await env.flows.loginWithGoogle()
    expect(env.state.error).toBe(shown)
    expect(env.state.success).toBe('')
    expect(env.requests).toEqual([])
    expect(env.state.view).toBe('auth')
  })

  it.each([
    ['an unreachable service', new TypeError('Failed to fetch'), SAYS.unreachable],
    ['an answer that is not JSON', '<!doctype html><h1>500</h1>', SAYS.unreadable],
  ])('words the code exchange failing on %s', async (_, login, shown) => {
    const env = setUp({ login })
    await env.flows.loginWithGoogle()
    expect(env.state.error).toBe(shown)
    expect(env.state.view).toBe('auth')
  })

  it('says in words that no browser could be opened, and waits for no callback', async () => {
    const env = setUp({
      openAddress: async () => {
        throw 'No such file or directory (os error 2)'
      },
    })
    await env.flows.loginWithGoogle()
    expect(env.state.error).toBe(SAYS.no_browser)
    expect(env.commands('wait_for_oauth_callback')).toEqual([])
    expect(env.state.googleLoading).toBe(false)
  })

  it('is busy while it waits, and a second click starts no second flow', async () => {
    const callback = deferred()
    const env = setUp({
      answers: { wait_for_oauth_callback: callback.promise },
      login: signedIn({ access_token: 'g', user: USER }),
      settings: { oauthCallbackWaitMs: 1500 },
    })
    expect(env.state.googleLoading).toBe(false)
    const first = env.flows.loginWithGoogle()
    await settle()
    expect(env.state.googleLoading).toBe(true)
    const second = env.flows.loginWithGoogle()
    expect(second).toBe(first)
    await settle()
    expect(env.commands('start_oauth_server')).toHaveLength(1)
    expect(env.opened).toHaveLength(1)
    // The wait lasts as long as the shell's callback server waits.
    expect(env.commands('wait_for_oauth_callback')[0].args).toEqual({ timeout: 1500 })
    callback.resolve({ success: false, code: null, error: 'Timeout waiting for OAuth callback' })
    await first
    expect(env.state.googleLoading).toBe(false)
    expect(env.state.error).toBe('Timeout waiting for OAuth callback')
    // A new click after the time-out is a new attempt.
    env.flows.loginWithGoogle()
    await settle()
    expect(env.commands('start_oauth_server')).toHaveLength(2)
  })

  it('draws the state from the random source, new for every sign-in', () => {
    expect(generateState((bytes) => bytes.fill(0xab))).toBe('ab'.repeat(16))
    const draws = new Set(Array.from({ length: 20 }, () => generateState((b) => crypto.getRandomValues(b))))
    expect(draws.size).toBe(20)
    for (const state of draws) expect(state).toMatch(/^[0-9a-f]{32}$/)
  })

  it('builds the authorization address on the configured endpoint, values percent-encoded', () => {
    const address = authorizationAddress(
      { googleClientId: 'id&x=1', googleAuthEndpoint: 'https://a.test/o/oauth2/v2/auth' },
      'http://127.0.0.1:5173/auth',
      's t',
    )
    const url = new URL(address)
    expect(url.origin + url.pathname).toBe('https://a.test/o/oauth2/v2/auth')
    expect([...url.searchParams.keys()]).toEqual([
      'client_id',
      'redirect_uri',
      'response_type',
      'scope',
      'access_type',
      'state',
    ])
    expect(url.searchParams.get('client_id')).toBe('id&x=1')
    expect(url.searchParams.get('state')).toBe('s t')
  })
})

describe('showMessage', () => {
  beforeEach(() => vi.useFakeTimers())
  afterEach(() => vi.useRealTimers())

  it('shows one message at a time and clears 5000 ms after each call', () => {
    const { state, flows } = setUp()
    flows.showMessage('Something broke', 'error')
    expect([state.error, state.success]).toEqual(['Something broke', ''])
    vi.advanceTimersByTime(3000)
    flows.showMessage('Saved', 'success')
    expect([state.error, state.success]).toEqual(['', 'Saved'])
    // The first call's clearing also clears the later message.
    vi.advanceTimersByTime(1999)
    expect(state.success).toBe('Saved')
    vi.advanceTimersByTime(1)
    expect([state.error, state.success]).toEqual(['', ''])
    // The clearing of "Saved", due at 8000 ms, takes a message shown since.
    flows.showMessage('Again', 'error')
    vi.advanceTimersByTime(2999)
    expect(state.error).toBe('Again')
    vi.advanceTimersByTime(1)
    expect(state.error).toBe('')
  })
})

describe('converter setup', () => {
  it.each([
    ['a bare text', 'Checking internet connection...', { step: 'Checking internet connection...', progress: 0, message: 'Checking internet connection...' }],
    ['step and progress', { step: 'Downloading', progress: 40 }, { step: 'Downloading', progress: 40, message: 'Downloading' }],
    ['all three', { step: 'Downloading', progress: 55, message: 'Downloading wkhtmltopdf...' }, { step: 'Downloading', progress: 55, message: 'Downloading wkhtmltopdf...' }],
    ['an empty step', { step: '', message: 'm' }, { step: 'Processing...', progress: 0, message: 'm' }],
    ['nothing', {}, { step: 'Processing...', progress: 0, message: undefined }],
  ])('reads %s', (_, payload, reading) => {
    expect(readProgressPayload(payload)).toEqual(reading)
  })

  it('records the events of a run and ends ready', async () => {
    const run = deferred()
    const env = setUp({ answers: { initialize_korvu_app: run.promise }, locale: 'en' })
    env.state.setupProgress.logs.push({ timestamp: 'old', message: 'old run' })
    env.state.setupProgress.currentStep = 'Ready'
    const finished = env.flows.runSetup()
    await settle()
    expect(env.state.setupProgress).toMatchObject({ isSetupRunning: true, progress: 0, currentStep: 'Ready', logs: [] })
    env.emit('setup-progress', 'Checking internet connection...')
    env.emit('setup-progress', { step: 'Downloading', progress: 40 })
    expect(env.state.setupProgress.currentStep).toBe('Downloading')
    expect(env.state.setupProgress.progress).toBe(40)
    expect(env.state.setupProgress.logs.map((entry) => entry.message)).toEqual([
      'Checking internet connection...',
      'Downloading',
    ])
    expect(env.state.setupProgress.logs[0].timestamp).toMatch(/^02:03:09\s?PM$/)
    run.resolve('done')
    await finished
    expect(env.state.setupProgress).toMatchObject({ isSetupRunning: false, progress: 100, currentStep: 'Ready' })
    expect(env.unlistened).toEqual(['setup-progress'])
    expect(env.state.error).toBe('')
  })

  it('writes log times with Arabic-Indic digits in Arabic', async () => {
    const run = deferred()
    const env = setUp({ locale: 'ar', answers: { initialize_korvu_app: run.promise } })
    const finished = env.flows.runSetup()
    await settle()
    env.emit('setup-progress', 'Validating resource availability...')
    run.resolve(null)
    await finished
    expect(env.state.setupProgress.logs[0].timestamp).toMatch(/^[٠-٩]{2}:[٠-٩]{2}:[٠-٩]{2}/)
  })

  it('turns a failure into "Setup failed" and stops listening', async () => {
    const env = setUp({ answers: { initialize_korvu_app: fail('Failed to create deps dir: denied') } })
    await env.flows.runSetup()
    expect(env.state.error).toBe('Setup failed')
    expect(env.state.setupProgress.isSetupRunning).toBe(false)
    expect(env.unlistened).toEqual(['setup-progress'])
  })

  it.each([
    ['succeeds', (run) => run.resolve(null), { error: '', currentStep: 'Ready' }],
    ['fails', (run) => run.reject('No network'), { error: 'Setup failed', currentStep: '' }],
  ])('a second run while one runs waits for it and shares its outcome when it %s', async (_, end, outcome) => {
    const run = deferred()
    const env = setUp({ answers: { initialize_korvu_app: () => run.promise.catch((text) => fail(text)) } })
    const first = env.flows.runSetup()
    await settle()
    const second = env.flows.runSetup()
    await settle()
    expect(env.commands('initialize_korvu_app')).toHaveLength(1)
    expect(env.state.setupProgress.isSetupRunning).toBe(true)
    let secondDone = false
    second.then(() => (secondDone = true))
    await settle()
    expect(secondDone).toBe(false)
    end(run)
    await Promise.all([first, second])
    expect(env.commands('initialize_korvu_app')).toHaveLength(1)
    expect(env.state.error).toBe(outcome.error)
    expect(env.state.setupProgress.currentStep).toBe(outcome.currentStep)
    expect(env.state.setupProgress.isSetupRunning).toBe(false)
    // Once it has ended, a new run installs again.
    await env.flows.runSetup()
    expect(env.commands('initialize_korvu_app')).toHaveLength(2)
  })
})

describe('printing service state from the setup outcome', () => {
  const running = { isSetupRunning: true }
  const idle = { isSetupRunning: false }
  it.each([
    ['no run yet', '', idle, { active: false, state: 'not_set_up', printable: true }],
    ['the first run going', '', running, { active: false, state: 'setting_up', printable: false }],
    ['the last run failed', 'failed', idle, { active: false, state: 'setup_failed', printable: false }],
    ['a new run after a failure', 'failed', running, { active: false, state: 'setting_up', printable: false }],
    ['the last run succeeded', 'succeeded', idle, { active: true, state: 'operational', printable: true }],
    ['a new run after a success', 'succeeded', running, { active: true, state: 'operational', printable: true }],
  ])('%s', (_, setupOutcome, setupProgress, status) => {
    expect(serviceStatusOf({ setupOutcome, setupProgress })).toEqual(status)
  })

  it('follows the runs: not operational until one succeeds, the failure and its reason kept', async () => {
    const answers = [fail('Failed to initialize dependencies: No internet connectivity detected'), null]
    const env = setUp({ answers: { initialize_korvu_app: () => answers.shift() } })
    expect(serviceStatusOf(env.state).active).toBe(false)
    const first = env.flows.runSetup()
    expect(serviceStatusOf(env.state).state).toBe('setting_up')
    await first
    expect(serviceStatusOf(env.state)).toEqual({ active: false, state: 'setup_failed', printable: false })
    expect(env.state.error).toBe('Setup failed')
    expect(env.state.setupProgress.logs.at(-1)).toEqual({
      timestamp: expect.stringMatching(/^02:03:09\s?PM$/),
      message: 'Failed to initialize dependencies: No internet connectivity detected',
      failed: true,
    })
    await env.flows.runSetup()
    expect(serviceStatusOf(env.state)).toEqual({ active: true, state: 'operational', printable: true })
    expect(env.state.setupProgress.logs.some((entry) => entry.failed)).toBe(false)
  })
})

describe('test print outcome by target', () => {
  beforeEach(() => vi.useFakeTimers())
  afterEach(() => vi.useRealTimers())

  it.each([
    ['the default printer', undefined, null, { kind: 'success', text: 'Test print sent!' }],
    ['a printer', PRINTER, null, { kind: 'success', text: 'Test print sent to Front Desk!' }],
    ['a printer that fails', PRINTER, 'Printer A is stopped', { kind: 'error', text: 'Print failed: Printer A is stopped' }],
  ])('notes the run on %s: busy, then its outcome for 5000 ms', async (_, printer, failure, outcome) => {
    const run = deferred()
    const env = setUp({ answers: { print_html_to_printers: run.promise } })
    const key = testPrintKey(printer)
    const printing = env.flows.sendTestPrint(printer)
    expect(env.state.testPrints[key]).toMatchObject({ running: true, text: '' })
    if (failure) run.resolve(fail(failure))
    else run.resolve(null)
    await printing
    expect(env.state.testPrints[key]).toMatchObject({ running: false, ...outcome })
    expect(Object.keys(env.state.testPrints)).toEqual([key])
    vi.advanceTimersByTime(4999)
    expect(env.state.testPrints[key]).toBeDefined()
    vi.advanceTimersByTime(1)
    expect(env.state.testPrints[key]).toBeUndefined()
  })

  it('keeps the newest print of a target: an older one that ends later does not report there', async () => {
    const older = deferred()
    const newer = deferred()
    const answers = [older.promise, newer.promise]
    const env = setUp({ answers: { print_html_to_printers: () => answers.shift() } })
    const key = testPrintKey(PRINTER)
    const first = env.flows.sendTestPrint(PRINTER)
    const second = env.flows.sendTestPrint(PRINTER)
    newer.resolve(fail('Printer A is stopped'))
    await second
    older.resolve(null)
    await first
    expect(env.state.testPrints[key]).toMatchObject({ running: false, kind: 'error', text: 'Print failed: Printer A is stopped' })
    // The message line still shows whichever ended last.
    expect(env.state.success).toBe('Test print sent to Front Desk!')
    expect(testPrintKey({ name: '' })).not.toBe(testPrintKey())
  })
})

describe('extension check', () => {
  it.each([
    ['chrome', 'https://store.example.test/chrome'],
    ['edge', 'https://store.example.test/edge'],
    ['firefox', 'https://store.example.test/firefox'],
    ['brave', 'https://store.example.test/chrome'],
  ])('opens the store page for %s when the extension is missing', async (browser, url) => {
    const env = setUp({ storage: { korvuUser: JSON.stringify(USER) }, answers: { check_browser_extension: { installed: false } } })
    await env.flows.checkExtension(true, browser)
    expect(env.commands('open_url_in_browser')).toEqual([{ command: 'open_url_in_browser', args: { browser, url } }])
    expect(env.state.lastBrowser).toBe(browser)
    expect(env.state.extensionStatus).toEqual({ installed: false })
    expect(env.logged).toContainEqual([`Checking extension for ${browser}. Installed: false. OpenStore: true`])
  })

  it.each([
    ['the extension is installed', { check_browser_extension: { installed: true } }, true],
    ['the store is not asked for', { check_browser_extension: { installed: false } }, false],
  ])('opens nothing when %s', async (_, answers, openStore) => {
    const env = setUp({ storage: { korvuUser: JSON.stringify(USER) }, answers })
    await env.flows.checkExtension(openStore, 'edge')
    expect(env.commands('open_url_in_browser')).toEqual([])
  })

  it.each([
    ['the check', { check_browser_extension: fail('No profile folder') }, 'No profile folder', 0],
    [
      'opening the store',
      { check_browser_extension: { installed: false, browser_name: 'firefox' }, open_url_in_browser: fail('No such browser') },
      'No such browser',
      1,
    ],
  ])('records a failure of %s', async (_, answers, cause, opens) => {
    const env = setUp({ storage: { korvuUser: JSON.stringify(USER) }, answers })
    await env.flows.checkExtension(true, 'firefox')
    expect(env.state.extensionStatus).toEqual({
      installed: false,
      message: `Unable to check browser extension: ${cause}`,
      install_url: '',
      install_supported: false,
    })
    expect(env.commands('open_url_in_browser')).toHaveLength(opens)
    expect(env.state.lastBrowser).toBe('firefox')
    expect(env.state.extensionCheckLoading).toBe(false)
  })

  it('does nothing without a signed-in user', async () => {
    const env = setUp()
    await env.flows.checkExtension(true, 'edge')
    expect(env.calls).toEqual([])
    expect(env.state.extensionCheckLoading).toBe(false)
    expect(env.state.lastBrowser).toBe('chrome')
  })
})

describe('start, test print and sign-out', () => {
  it.each([
    ['nothing stored', {}, false, null],
    ['dark mode on', { darkMode: 'true' }, true, null],
    ['dark mode off', { darkMode: 'false' }, false, null],
    ['dark mode as 0', { darkMode: '0' }, false, null],
    ['dark mode not JSON', { darkMode: 'yes please' }, false, null],
    ['a user', { korvuUser: JSON.stringify(USER) }, false, USER],
    ['a user that is not JSON', { korvuUser: '{"name":' }, false, null],
  ])('starts with %s', (_, storage, dark, user) => {
    const state = initialState({ storage: memoryStorage(storage), locale: 'en' })
    expect(state).toMatchObject({ isDarkMode: dark, user, view: 'auth', lastBrowser: 'chrome', loading: false })
    expect(state.setupProgress).toEqual({ isSetupRunning: false, currentStep: '', progress: 0, logs: [] })
  })

  it('a first start calls no command', async () => {
    const env = setUp()
    await env.flows.restoreSession()
    expect(env.calls).toEqual([])
    expect(env.state.view).toBe('auth')
  })

  it('a remembered user goes to the dashboard, runs the setup and checks Chrome with store opening', async () => {
    const env = setUp({
      storage: { korvuUser: JSON.stringify(USER) },
      answers: { check_browser_extension: { installed: false } },
    })
    await env.flows.restoreSession()
    expect(env.state.view).toBe('dashboard')
    expect(env.commands('initialize_korvu_app')).toHaveLength(1)
    expect(env.commands('open_url_in_browser')[0].args.url).toBe('https://store.example.test/chrome')
  })

  it.each([
    ['no printer', undefined, [], 'Test print sent!'],
    ['a printer', PRINTER, [PRINTER], 'Test print sent to Front Desk!'],
  ])('prints a test page on %s', async (_, printer, printers, shown) => {
    const env = setUp()
    await env.flows.sendTestPrint(printer)
    const [call] = env.commands('print_html_to_printers')
    expect(JSON.stringify(call.args)).toBe(
      JSON.stringify({
        req: {
          html: '<h1>Korvu ZRB Test Print</h1><p>If you can see this, your printer is correctly configured!</p>',
          printer_type: 'pos',
          printers,
        },
      }),
    )
    expect(env.state.success).toBe(shown)
    expect(env.loadingWrites).toEqual([true, false])
  })

  it('shows a failed test print with its cause', async () => {
    const env = setUp({ answers: { print_html_to_printers: fail('No printers found') } })
    await env.flows.sendTestPrint()
    expect(env.state.error).toBe('Print failed: No printers found')
    expect(env.loadingWrites).toEqual([true, false])
  })

  it.each([
    ['the shell forgets the token', null, 0],
    ['the shell fails to forget it', fail('Failed to delete'), 1],
  ])('signs out when %s', async (_, answer, consoleLines) => {
    const env = setUp({
      storage: { korvuUser: JSON.stringify(USER), darkMode: 'true', locale: 'ar' },
      answers: { logout_auth_data: answer },
    })
    env.state.view = 'dashboard'
    env.state.extensionStatus = { installed: true }
    env.state.setupProgress.progress = 100
    await env.flows.signOut()
    expect(env.state).toMatchObject({ user: null, extensionStatus: null, view: 'auth', success: 'Signed out' })
    expect(env.state.isDarkMode).toBe(true)
    expect(env.state.setupProgress.progress).toBe(100)
    expect(env.store.entries()).toEqual({})
    expect(env.logged.filter((line) => line[0] === 'Failed to clear native auth data:')).toHaveLength(consoleLines)
    expect(initialState({ storage: env.store, locale: 'en' })).toMatchObject({ isDarkMode: false, user: null })
  })

  it('applies and remembers theme and language', () => {
    const env = setUp()
    env.flows.applyTheme()
    env.flows.applyLocale()
    expect([...env.root.classes]).toEqual(['light'])
    expect(env.root.attributes).toEqual({ lang: 'en', dir: 'ltr' })
    env.state.isDarkMode = true
    env.flows.themeChanged()
    env.state.currentLocale = 'ar'
    env.flows.localeChanged()
    expect([...env.root.classes]).toEqual(['dark'])
    expect(env.root.attributes).toEqual({ lang: 'ar', dir: 'rtl' })
    expect(env.store.entries()).toEqual({ darkMode: 'true', locale: 'ar' })
    expect(env.catalogue.global.t('auth.welcome')).toBe('مرحباً بعودتك')
  })
})
