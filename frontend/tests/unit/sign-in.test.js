import { describe, expect, it, vi } from 'vitest'
import { authorizationAddress, generateState } from '../../src/composables/useSignIn.js'
import { messages } from '../../src/i18n/index.js'
import { deferred, fail, setUp, settle, signedIn, SILENT, USER } from '../support/interface-state.js'

// The sentences a failed sign-in shows, in English.
const SAYS = messages.en.auth.errors

describe('password sign-in', () => {
  it('sends the request object with its keys in order to the account service', async () => {
    const env = setUp({ login: signedIn({ access_token: 't-1', user: USER }) })
    await env.signIn.loginWithPassword({ email: ' rana@example.test', password: 'pw ' })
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
    await env.signIn.loginWithPassword({ email: 'rana@example.test', password: 'pw' })
    expect(env.commands('store_auth_data')).toEqual([{ command: 'store_auth_data', args: { laravelToken: 't-1' } }])
    expect(env.store.entries()).toEqual({ korvuUser: JSON.stringify(USER) })
    expect(env.signIn.user).toEqual(USER)
    expect(env.signIn.view).toBe('dashboard')
    expect(env.commands('initialize_korvu_app')).toHaveLength(1)
    expect(env.commands('check_browser_extension')[0].args).toEqual({ browser: 'chrome' })
    expect(env.commands('open_url_in_browser')[0].args).toEqual({
      browser: 'chrome',
      url: 'https://store.example.test/chrome',
    })
    expect(env.message.success).toBe('Signed in successfully!')
    expect(env.message.error).toBe('')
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
    await env.signIn.loginWithPassword({ email: 'a@b.test', password: 'pw' })
    expect(env.message.error).toBe(shown)
    expect(env.message.success).toBe('')
    expect(env.signIn.view).toBe('auth')
    expect(env.signIn.user).toBe(null)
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
    await env.signIn.loginWithPassword({ email: 'a@b.test', password: 'pw' })
    expect(env.message.error).toBe(shown)
    expect(env.signIn.view).toBe('auth')
    expect(env.signIn.user).toBe(null)
    expect(env.store.entries()).toEqual({})
    expect(env.commands('initialize_korvu_app')).toEqual([])
    expect(env.loadingWrites).toEqual([true, false])
  })

  it.each([
    ['no e-mail', '', 'pw'],
    ['no password', 'a@b.test', ''],
  ])('asks for both values with %s, without a request or busy state', async (_, email, password) => {
    const env = setUp({ login: signedIn({ access_token: 't', user: USER }) })
    await env.signIn.loginWithPassword({ email, password })
    expect(env.message.error).toBe('Enter email and password')
    expect(env.requests).toEqual([])
    expect(env.loadingWrites).toEqual([])
  })

  it('gives up on a service that never answers after the sign-in time-out', async () => {
    const env = setUp({ login: SILENT, settings: { signInTimeoutMs: 80 } })
    const started = Date.now()
    await env.signIn.loginWithPassword({ email: 'a@b.test', password: 'pw' })
    expect(Date.now() - started).toBeGreaterThanOrEqual(70)
    expect(env.requests[0].signal.aborted).toBe(true)
    expect(env.message.error).toBe(SAYS.timed_out)
    expect(env.signIn.view).toBe('auth')
    expect(env.calls).toEqual([])
    expect(env.loadingWrites).toEqual([true, false])
  })

  it('waits 30 s for the service unless the settings say otherwise', async () => {
    vi.useFakeTimers()
    try {
      const env = setUp({ login: SILENT })
      const done = env.signIn.loginWithPassword({ email: 'a@b.test', password: 'pw' })
      await vi.advanceTimersByTimeAsync(29_999)
      expect(env.requests[0].signal.aborted).toBe(false)
      expect(env.signIn.loading).toBe(true)
      await vi.advanceTimersByTimeAsync(1)
      await done
      expect(env.message.error).toBe(SAYS.timed_out)
      expect(env.signIn.loading).toBe(false)
    } finally {
      vi.useRealTimers()
    }
  })

  it('runs one sign-in at a time: a second Enter while one runs sends nothing', async () => {
    const answer = deferred()
    const env = setUp({ login: () => answer.promise.then(() => signedIn({ access_token: 't', user: USER })) })
    // The stand-in awaits the answer before it hands over the body.
    const first = env.signIn.loginWithPassword({ email: 'a@b.test', password: 'pw' })
    const second = env.signIn.loginWithPassword({ email: 'a@b.test', password: 'pw' })
    expect(second).toBe(first)
    answer.resolve()
    await Promise.all([first, second])
    expect(env.requests).toHaveLength(1)
    expect(env.commands('store_auth_data')).toHaveLength(1)
    expect(env.loadingWrites).toEqual([true, false])
    // Once it has ended, the next one is sent.
    env.signIn.view = 'auth'
    await env.signIn.loginWithPassword({ email: 'a@b.test', password: 'pw' })
    expect(env.requests).toHaveLength(2)
  })

  it('never keeps the token in the page storage', async () => {
    const env = setUp({ login: signedIn({ access_token: 'secret-token', user: USER }) })
    await env.signIn.loginWithPassword({ email: 'a@b.test', password: 'pw' })
    expect(JSON.stringify(env.store.entries())).not.toContain('secret-token')
  })

  it('an answer without data.user leaves a remembered user that the next start does not take', async () => {
    const env = setUp({ login: signedIn({ access_token: 't' }) })
    await env.signIn.loginWithPassword({ email: 'a@b.test', password: 'pw' })
    expect(env.signIn.view).toBe('dashboard')
    const stored = env.store.getItem('korvuUser')
    expect(() => JSON.parse(stored)).toThrow()
    expect(setUp({ storage: env.store.entries() }).signIn.user).toBe(null)
  })
})

describe('Google sign-in', () => {
  it('passes a fresh state to the callback server and opens the authorization address', async () => {
    const env = setUp({ login: signedIn({ access_token: 'g-1', user: USER }) })
    await env.signIn.loginWithGoogle()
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
    expect(env.signIn.view).toBe('dashboard')
    expect(env.signIn.user).toEqual(USER)
    expect(env.message.success).toBe('Successfully signed in with Google!')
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
    await env.signIn.loginWithGoogle()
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
    const data = await env.signIn.exchangeGoogleCode('c', 'http://127.0.0.1:5173/auth')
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
    await env.signIn.loginWithGoogle()
    expect(env.message.error).toBe(shown)
    expect(env.signIn.view).toBe('auth')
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
    await env.signIn.loginWithGoogle()
    expect(env.message.error).toBe(shown)
    expect(env.message.success).toBe('')
    expect(env.requests).toEqual([])
    expect(env.signIn.view).toBe('auth')
  })

  it.each([
    ['an unreachable service', new TypeError('Failed to fetch'), SAYS.unreachable],
    ['an answer that is not JSON', '<!doctype html><h1>500</h1>', SAYS.unreadable],
  ])('words the code exchange failing on %s', async (_, login, shown) => {
    const env = setUp({ login })
    await env.signIn.loginWithGoogle()
    expect(env.message.error).toBe(shown)
    expect(env.signIn.view).toBe('auth')
  })

  it('says in words that no browser could be opened, and waits for no callback', async () => {
    const env = setUp({
      openAddress: async () => {
        throw 'No such file or directory (os error 2)'
      },
    })
    await env.signIn.loginWithGoogle()
    expect(env.message.error).toBe(SAYS.no_browser)
    expect(env.commands('wait_for_oauth_callback')).toEqual([])
    expect(env.signIn.googleLoading).toBe(false)
  })

  it('is busy while it waits, and a second click starts no second flow', async () => {
    const callback = deferred()
    const env = setUp({
      answers: { wait_for_oauth_callback: callback.promise },
      login: signedIn({ access_token: 'g', user: USER }),
      settings: { oauthCallbackWaitMs: 1500 },
    })
    expect(env.signIn.googleLoading).toBe(false)
    const first = env.signIn.loginWithGoogle()
    await settle()
    expect(env.signIn.googleLoading).toBe(true)
    const second = env.signIn.loginWithGoogle()
    expect(second).toBe(first)
    await settle()
    expect(env.commands('start_oauth_server')).toHaveLength(1)
    expect(env.opened).toHaveLength(1)
    // The wait lasts as long as the shell's callback server waits.
    expect(env.commands('wait_for_oauth_callback')[0].args).toEqual({ timeout: 1500 })
    callback.resolve({ success: false, code: null, error: 'Timeout waiting for OAuth callback' })
    await first
    expect(env.signIn.googleLoading).toBe(false)
    expect(env.message.error).toBe('Timeout waiting for OAuth callback')
    // A new click after the time-out is a new attempt.
    env.signIn.loginWithGoogle()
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

describe('start and sign-out', () => {
  it.each([
    ['nothing stored', {}, false, null],
    ['dark mode on', { darkMode: 'true' }, true, null],
    ['dark mode off', { darkMode: 'false' }, false, null],
    ['dark mode as 0', { darkMode: '0' }, false, null],
    ['dark mode not JSON', { darkMode: 'yes please' }, false, null],
    ['a user', { korvuUser: JSON.stringify(USER) }, false, USER],
    ['a user that is not JSON', { korvuUser: '{"name":' }, false, null],
  ])('starts with %s', (_, storage, dark, user) => {
    const env = setUp({ storage })
    expect(env.look.isDarkMode).toBe(dark)
    expect(env.signIn).toMatchObject({ user, view: 'auth', loading: false })
    expect(env.extension.lastBrowser).toBe('chrome')
    expect(env.setup.setupProgress).toEqual({ isSetupRunning: false, currentStep: '', progress: 0, logs: [] })
  })

  it('a first start calls no command', async () => {
    const env = setUp()
    await env.signIn.restoreSession()
    expect(env.calls).toEqual([])
    expect(env.signIn.view).toBe('auth')
  })

  it('a remembered user goes to the dashboard, runs the setup and checks Chrome with store opening', async () => {
    const env = setUp({
      storage: { korvuUser: JSON.stringify(USER) },
      answers: { check_browser_extension: { installed: false } },
    })
    await env.signIn.restoreSession()
    expect(env.signIn.view).toBe('dashboard')
    expect(env.commands('initialize_korvu_app')).toHaveLength(1)
    expect(env.commands('open_url_in_browser')[0].args.url).toBe('https://store.example.test/chrome')
  })

  it.each([
    ['the shell forgets the token', null, 0],
    ['the shell fails to forget it', fail('Failed to delete'), 1],
  ])('signs out when %s', async (_, answer, consoleLines) => {
    const env = setUp({
      storage: { korvuUser: JSON.stringify(USER), darkMode: 'true', locale: 'ar' },
      answers: { logout_auth_data: answer },
    })
    env.signIn.view = 'dashboard'
    env.extension.status = { installed: true }
    env.setup.setupProgress.progress = 100
    await env.signIn.signOut()
    expect(env.signIn).toMatchObject({ user: null, view: 'auth' })
    expect(env.extension.status).toBe(null)
    expect(env.message.success).toBe('Signed out')
    expect(env.look.isDarkMode).toBe(true)
    expect(env.setup.setupProgress.progress).toBe(100)
    expect(env.store.entries()).toEqual({})
    expect(env.logged.filter((line) => line[0] === 'Failed to clear native auth data:')).toHaveLength(consoleLines)
    const next = setUp({ storage: env.store.entries() })
    expect(next.look.isDarkMode).toBe(false)
    expect(next.signIn.user).toBe(null)
  })
})
