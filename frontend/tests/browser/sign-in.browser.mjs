// Sign-in, sign-out and the start of the application in the built page, with
// the shell and the account service stood in on loopback.

import assert from 'node:assert/strict'
import { after, before, describe, it } from 'node:test'

import { messages } from '../../src/i18n/messages.js'
import { USER, loginAnswer, signedInShell, startEnvironment, until } from '../support/harness.js'

let env
before(async () => {
  env = await startEnvironment()
})
after(async () => {
  await env?.close()
})

// The sentences a failed sign-in shows, in English.
const SAYS = messages.en.auth.errors

async function signIn(app, email = 'rana@example.test', password = 'secret-1') {
  await app.page.getByTestId('auth-email').fill(email)
  await app.page.getByTestId('auth-password').fill(password)
  await app.page.getByTestId('auth-sign-in').click()
}

describe('first start', () => {
  it('shows the sign-in screen in light and English and calls no command', async () => {
    const app = await env.open({ answers: signedInShell() })
    try {
      const { page } = app
      await page.getByTestId('auth-email').waitFor()
      await page.waitForTimeout(800)
      const root = await page.evaluate(() => ({
        classes: [...document.documentElement.classList],
        lang: document.documentElement.lang,
        dir: document.documentElement.dir,
        layout: [...document.querySelector('.app-layout').classList],
      }))
      assert.ok(root.classes.includes('light'), root.classes.join(' '))
      assert.ok(!root.classes.includes('dark'))
      assert.equal(root.lang, 'en')
      assert.equal(root.dir, 'ltr')
      assert.ok(
        !root.layout.includes('dark') && !root.layout.includes('rtl'),
        root.layout.join(' '),
      )
      const text = await page.locator('body').innerText()
      for (const shown of [
        'Welcome Back',
        'Sign in to your account',
        'Sign In',
        'Continue with Google',
      ]) {
        assert.ok(text.includes(shown), `"${shown}" missing`)
      }
      assert.deepEqual(await app.commands(), [])
      assert.deepEqual(await app.storage(), {})
      assert.equal(app.account.requests.length, 0)

      // The bundled typeface, and not one request beyond the two loopback servers.
      const inter = await page.evaluate(async () => {
        await document.fonts.ready
        return [...document.fonts].filter(
          (face) => face.family.replace(/["']/g, '') === 'Inter' && face.status === 'loaded',
        ).length
      })
      assert.ok(inter > 0, 'no Inter face was loaded')
      assert.deepEqual(app.blocked, [])
      assert.deepEqual(app.pageErrors, [])
    } finally {
      await app.close()
    }
  })
})

describe('sign-in with e-mail and password', () => {
  it('sends the request, stores the token through the shell and shows the dashboard', async () => {
    const app = await env.open({ answers: signedInShell(), login: [loginAnswer(USER, 'token-77')] })
    try {
      await signIn(app, 'Rana@Example.test', ' p a s s ')
      await app.page.getByTestId('nav-dashboard').waitFor()
      const [request] = app.account.logins()
      // Keys in their order, values as typed (the password is not trimmed).
      assert.equal(
        request.body,
        JSON.stringify({ auth: 'Token', email: 'Rana@Example.test', password: ' p a s s ' }),
      )
      assert.equal(request.headers['content-type'], 'application/json')
      assert.equal(request.headers.accept, 'application/json')

      const names = await app.commandNames()
      assert.equal(names[0], 'store_auth_data')
      assert.deepEqual((await app.callsOf('store_auth_data'))[0].args, { laravelToken: 'token-77' })
      await until(async () => (await app.commandNames()).includes('check_browser_extension'), {
        what: 'the extension check',
      })
      assert.ok((await app.commandNames()).includes('initialize_korvu_app'))
      assert.deepEqual((await app.callsOf('check_browser_extension'))[0].args, {
        browser: 'chrome',
      })

      const stored = await app.storage()
      assert.deepEqual(JSON.parse(stored.korvuUser), USER)
      assert.equal(stored.laravel_token, undefined, 'the token must stay with the shell only')
      assert.equal(await app.message('success'), 'Signed in successfully!')
      assert.ok((await app.page.locator('body').innerText()).includes(USER.name))
    } finally {
      await app.close()
    }
  })

  it('keeps the Sign In button busy while the request runs', async () => {
    const app = await env.open({
      answers: signedInShell(),
      login: [{ ...loginAnswer(), delay: 1500 }],
    })
    try {
      await signIn(app)
      const button = app.page.getByTestId('auth-sign-in')
      await until(async () => (await button.getAttribute('class')).includes('is-loading'), {
        what: 'the busy button',
      })
      assert.equal(await button.isDisabled(), true)
      await app.page.getByTestId('nav-dashboard').waitFor()
    } finally {
      await app.close()
    }
  })

  // A sign-in and a test print are each busy on their own: the overview's
  // Print Test button is not busy while a sign-in still checks the extension,
  // nor the Sign In button while a test print sent before signing out runs on.
  it("keeps its own button busy and not the test print's, nor the other way round", async () => {
    const app = await env.open({
      answers: { ...signedInShell(), check_browser_extension: { hold: true }, print_html_to_printers: { hold: true } },
      login: [loginAnswer()],
    })
    try {
      await signIn(app)
      await app.page.getByTestId('nav-dashboard').waitFor()
      await until(async () => (await app.waiting('check_browser_extension')) === 1, { what: 'the extension check' })
      const print = app.page.getByTestId('overview-print-test')
      await until(() => print.isEnabled(), { what: 'the test page on offer' })
      assert.ok(!(await print.getAttribute('class')).includes('is-loading'))
      await app.release('check_browser_extension', signedInShell().check_browser_extension)
      assert.equal(await app.message('success'), 'Signed in successfully!')

      await print.click()
      await until(async () => (await app.waiting('print_html_to_printers')) === 1, { what: 'the test print' })
      assert.ok((await print.getAttribute('class')).includes('is-loading'))
      await app.page.getByTestId('dashboard-logout').click()
      const button = app.page.getByTestId('auth-sign-in')
      await button.waitFor()
      assert.ok(!(await button.getAttribute('class')).includes('is-loading'))
      assert.equal(await button.isEnabled(), true)
      await app.release('print_html_to_printers', { ok: null })
      assert.deepEqual(app.pageErrors, [])
    } finally {
      await app.close()
    }
  })

  const refused = [
    {
      what: 'status as the text "true"',
      answer: {
        status: 200,
        body: { status: 'true', message: 'ok', data: { access_token: 'token-1', user: USER } },
      },
      shown: SAYS.unconfirmed,
    },
    {
      what: 'the inner message of an errors object',
      answer: {
        status: 422,
        body: {
          status: false,
          message: { errors: { message: 'These credentials do not match our records.' } },
        },
      },
      shown: 'These credentials do not match our records.',
    },
    {
      what: 'a plain message',
      answer: { status: 401, body: { status: false, message: 'Account suspended' } },
      shown: 'Account suspended',
    },
    {
      what: 'status true without a token',
      answer: { status: 200, body: { status: true, data: { access_token: '', user: USER } } },
      shown: SAYS.unconfirmed,
    },
    {
      what: 'a refusal without a message',
      answer: { status: 403, body: { status: false } },
      shown: SAYS.refused,
    },
  ]
  for (const { what, answer, shown } of refused) {
    it(`fails on ${what}`, async () => {
      const app = await env.open({ answers: signedInShell(), login: [answer] })
      try {
        await signIn(app)
        assert.equal(await app.message('error'), shown)
        assert.deepEqual(await app.commands(), [])
        assert.deepEqual(await app.storage(), {})
        assert.equal(await app.page.getByTestId('auth-sign-in').isEnabled(), true)
        assert.equal(await app.page.getByTestId('nav-dashboard').count(), 0)
      } finally {
        await app.close()
      }
    })
  }

  it('fails on an answer that is not JSON and keeps the sign-in screen', async () => {
    const app = await env.open({
      answers: signedInShell(),
      login: [{ status: 502, body: '<html><title>502 Bad Gateway</title></html>' }],
    })
    try {
      await signIn(app)
      assert.equal(await app.message('error'), SAYS.unreadable)
      assert.deepEqual(await app.commands(), [])
      assert.equal(await app.page.getByTestId('auth-sign-in').isEnabled(), true)
    } finally {
      await app.close()
    }
  })

  it('says so when the account service cannot be reached', async () => {
    // Nothing listens there (and the harness refuses the request besides).
    const app = await env.open({
      answers: signedInShell(),
      settings: { accountServiceUrl: 'http://127.0.0.1:9' },
    })
    try {
      await signIn(app)
      assert.equal(await app.message('error'), SAYS.unreachable)
      assert.equal(await app.page.getByTestId('auth-sign-in').isEnabled(), true)
    } finally {
      await app.close()
    }
  })

  it('gives up on a silent service after the time-out, and two Enters send one request', async () => {
    const app = await env.open({
      answers: signedInShell(),
      settings: { signInTimeoutMs: 2500 },
      login: [{ silent: true }],
    })
    try {
      const { page } = app
      await page.getByTestId('auth-email').fill('rana@example.test')
      await page.getByTestId('auth-password').fill('secret-1')
      await page.getByTestId('auth-password').press('Enter')
      const button = page.getByTestId('auth-sign-in')
      await until(async () => (await button.getAttribute('class')).includes('is-loading'), {
        what: 'the busy button',
      })
      await page.getByTestId('auth-password').press('Enter')
      await until(() => app.account.logins().length > 0, { what: 'the sign-in request' })
      assert.equal(await app.message('error'), SAYS.timed_out)
      assert.equal(app.account.logins().length, 1)
      assert.equal(await button.isEnabled(), true)
      assert.deepEqual(await app.commands(), [])
      await app.screenshot('sign-in-timed-out')
    } finally {
      await app.close()
    }
  })

  it("shows the shell's text when the token cannot be stored", async () => {
    const answers = {
      ...signedInShell(),
      store_auth_data: {
        error: 'Failed to write data_store.json: No space left on device (os error 28)',
      },
    }
    const app = await env.open({ answers, login: [loginAnswer()] })
    try {
      await signIn(app)
      assert.equal(
        await app.message('error'),
        'Failed to write data_store.json: No space left on device (os error 28)',
      )
      assert.deepEqual(await app.commandNames(), ['store_auth_data'])
      assert.deepEqual(await app.storage(), {})
      assert.equal(await app.page.getByTestId('nav-dashboard').count(), 0)
    } finally {
      await app.close()
    }
  })

  it('asks for both fields and sends nothing when the password is empty', async () => {
    const app = await env.open({ answers: signedInShell(), login: [loginAnswer()] })
    try {
      await signIn(app, 'rana@example.test', '')
      assert.equal(await app.message('error'), 'Enter email and password')
      const button = app.page.getByTestId('auth-sign-in')
      assert.equal(await button.isEnabled(), true)
      assert.ok(!(await button.getAttribute('class')).includes('is-loading'))
      await app.page.waitForTimeout(300)
      assert.equal(app.account.requests.length, 0)
      assert.deepEqual(await app.commands(), [])
    } finally {
      await app.close()
    }
  })

  it('keeps a user without a record from the next start', async () => {
    const answer = { status: 200, body: { status: true, data: { access_token: 'token-5' } } }
    const app = await env.open({ answers: signedInShell(), login: [answer] })
    try {
      await signIn(app)
      await app.page.getByTestId('nav-dashboard').waitFor()
      const stored = await app.storage()
      // Written, but with a text that is not JSON.
      assert.equal(typeof stored.korvuUser, 'string')
      assert.throws(() => JSON.parse(stored.korvuUser), SyntaxError)
      await app.restart()
      await app.page.getByTestId('auth-email').waitFor()
      await app.page.waitForTimeout(500)
      assert.deepEqual(await app.commands(), [])
    } finally {
      await app.close()
    }
  })
})

describe('a remembered user', () => {
  it('signs out, and the next start is light and English again', async () => {
    const app = await env.open({
      answers: signedInShell(),
      storage: { korvuUser: JSON.stringify(USER), darkMode: 'true', locale: 'ar' },
    })
    try {
      const { page } = app
      await page.getByTestId('dashboard-logout').waitFor()
      assert.ok(await page.evaluate(() => document.documentElement.classList.contains('dark')))
      assert.equal(await page.evaluate(() => document.documentElement.dir), 'rtl')
      await page.getByTestId('dashboard-logout').click()
      await page.getByTestId('auth-email').waitFor()
      // Said in the language of the moment, which holds until the next start.
      assert.equal(await app.message('success'), messages.ar.flow.signed_out)
      assert.ok((await app.commandNames()).includes('logout_auth_data'))
      assert.deepEqual(await app.storage(), {})
      // Theme and language stay as they were until the next start.
      assert.ok(await page.evaluate(() => document.documentElement.classList.contains('dark')))

      await app.restart()
      await page.getByTestId('auth-email').waitFor()
      const root = await page.evaluate(() => ({
        classes: [...document.documentElement.classList],
        lang: document.documentElement.lang,
        dir: document.documentElement.dir,
      }))
      assert.ok(
        root.classes.includes('light') && !root.classes.includes('dark'),
        root.classes.join(' '),
      )
      assert.equal(root.lang, 'en')
      assert.equal(root.dir, 'ltr')
      assert.ok((await page.locator('body').innerText()).includes('Welcome Back'))
    } finally {
      await app.close()
    }
  })

  it('signs out even when the shell cannot clear its data', async () => {
    const answers = {
      ...signedInShell(),
      logout_auth_data: { error: 'Failed to remove data_store.json' },
    }
    const app = await env.open({ answers, storage: { korvuUser: JSON.stringify(USER) } })
    try {
      await app.page.getByTestId('dashboard-logout').click()
      await app.page.getByTestId('auth-email').waitFor()
      assert.equal(await app.message('success'), 'Signed out')
      assert.ok(
        app.consoleLines.some((line) => line.includes('Failed to clear native auth data:')),
        app.consoleLines.join('\n'),
      )
    } finally {
      await app.close()
    }
  })
})

describe('sign-in with Google', () => {
  it('passes one state to the callback server and the authorization address, then exchanges the code', async () => {
    const answers = {
      ...signedInShell(),
      start_oauth_server: { ok: { success: true, port: 5173, error: null } },
    }
    const login = [
      { status: 200, body: { status: 'true', data: { access_token: 'google-token', user: USER } } },
    ]
    const app = await env.open({ answers, login })
    try {
      await app.page.getByTestId('auth-google').click()
      await until(async () => (await app.waiting('wait_for_oauth_callback')) === 1, {
        what: 'the callback wait',
      })

      const [server] = await app.callsOf('start_oauth_server')
      const state = server.args.state
      assert.equal(typeof state, 'string')
      assert.ok(state.length >= 16, `state "${state}" is too short`)

      const [opened] = await app.callsOf('shell:open')
      assert.equal(opened.kind, 'builtin')
      const address = new URL(opened.args.path)
      assert.equal(address.origin + address.pathname, `${app.account.url}/o/oauth2/v2/auth`)
      assert.deepEqual(
        [...address.searchParams],
        [
          ['client_id', 'client-42.apps.example.test'],
          ['redirect_uri', 'http://127.0.0.1:5173/auth'],
          ['response_type', 'code'],
          ['scope', 'openid email profile'],
          ['access_type', 'offline'],
          ['state', state],
        ],
      )
      assert.ok(
        address.search.includes('redirect_uri=http%3A%2F%2F127.0.0.1%3A5173%2Fauth'),
        address.search,
      )
      assert.deepEqual((await app.callsOf('wait_for_oauth_callback'))[0].args, { timeout: 60000 })

      await app.afterMessages()
      await app.release('wait_for_oauth_callback', {
        ok: { success: true, code: 'code/9 x', error: null },
      })
      await app.page.getByTestId('nav-dashboard').waitFor()
      const [request] = app.account.logins()
      assert.equal(
        request.body,
        JSON.stringify({
          auth: 'Google',
          google_code: 'code/9 x',
          google_redirect_uri: 'http://127.0.0.1:5173/auth',
        }),
      )
      assert.deepEqual((await app.callsOf('store_auth_data'))[0].args, {
        laravelToken: 'google-token',
      })
      assert.equal(await app.message('success'), 'Successfully signed in with Google!')
      assert.deepEqual(JSON.parse((await app.storage()).korvuUser), USER)
      // No setup run and no extension check after this kind of sign-in.
      const names = await app.commandNames()
      assert.ok(!names.includes('initialize_korvu_app'), names.join(' '))
      assert.ok(!names.includes('check_browser_extension'), names.join(' '))
      assert.deepEqual(app.blocked, [])
    } finally {
      await app.close()
    }
  })

  it('keeps the Google button busy while it waits, and a second click starts no second flow', async () => {
    const app = await env.open({ answers: signedInShell(), settings: { oauthCallbackWaitMs: 4000 } })
    try {
      const google = app.page.getByTestId('auth-google')
      await google.click()
      await until(async () => (await app.waiting('wait_for_oauth_callback')) === 1, {
        what: 'the callback wait',
      })
      assert.ok((await google.getAttribute('class')).includes('is-loading'))
      assert.equal(await google.isDisabled(), true)
      assert.deepEqual((await app.callsOf('wait_for_oauth_callback'))[0].args, { timeout: 4000 })
      await google.click({ force: true })
      await app.page.waitForTimeout(300)
      assert.equal((await app.callsOf('start_oauth_server')).length, 1)
      assert.equal((await app.callsOf('shell:open')).length, 1)
      await app.screenshot('sign-in-google-busy')

      await app.afterMessages()
      await app.release('wait_for_oauth_callback', {
        ok: { success: false, code: null, error: 'Timeout waiting for OAuth callback' },
      })
      assert.equal(await app.message('error'), 'Timeout waiting for OAuth callback')
      await until(async () => !(await google.getAttribute('class')).includes('is-loading'), {
        what: 'the button to be free again',
      })
      await google.click()
      await until(async () => (await app.callsOf('start_oauth_server')).length === 2, {
        what: 'the second attempt',
      })
    } finally {
      await app.close()
    }
  })

  it('draws a new state for every attempt', async () => {
    const answers = {
      ...signedInShell(),
      wait_for_oauth_callback: {
        ok: { success: false, code: null, error: 'Timeout waiting for OAuth callback' },
      },
    }
    const app = await env.open({ answers })
    try {
      for (let attempt = 0; attempt < 2; attempt++) {
        await app.page.getByTestId('auth-google').click()
        await until(
          async () => (await app.callsOf('wait_for_oauth_callback')).length === attempt + 1,
        )
      }
      const states = (await app.callsOf('start_oauth_server')).map((call) => call.args.state)
      assert.equal(states.length, 2)
      assert.notEqual(states[0], states[1])
    } finally {
      await app.close()
    }
  })

  const failures = [
    {
      what: 'the callback wait times out',
      answers: {
        wait_for_oauth_callback: {
          ok: { success: false, code: null, error: 'Timeout waiting for OAuth callback' },
        },
      },
      shown: 'Timeout waiting for OAuth callback',
    },
    {
      what: 'the callback carries no error text',
      answers: { wait_for_oauth_callback: { ok: { success: false, code: null, error: null } } },
      shown: 'Authentication failed',
    },
    {
      what: 'the callback server does not start',
      answers: {
        start_oauth_server: { ok: { success: false, port: null, error: 'Address already in use' } },
      },
      shown: 'Failed to start OAuth server',
    },
    {
      what: 'the exchange answers a false-like status',
      answers: { wait_for_oauth_callback: { ok: { success: true, code: 'c-1', error: null } } },
      login: [
        {
          status: 200,
          body: { status: 0, message: 'Google account not linked', data: { access_token: 't' } },
        },
      ],
      shown: 'Google account not linked',
    },
    {
      what: 'the exchange answers without a status',
      answers: { wait_for_oauth_callback: { ok: { success: true, code: 'c-1', error: null } } },
      login: [{ status: 200, body: { data: { access_token: 't', user: USER } } }],
      shown: SAYS.refused,
    },
    {
      what: 'no browser can be opened',
      answers: { 'shell:open': { error: 'No such file or directory (os error 2)' } },
      shown: SAYS.no_browser,
    },
  ]
  for (const { what, answers, login = [], shown } of failures) {
    it(`shows the failure when ${what}`, async () => {
      const app = await env.open({ answers: { ...signedInShell(), ...answers }, login })
      try {
        await app.page.getByTestId('auth-google').click()
        assert.equal(await app.message('error'), shown)
        assert.equal(await app.page.getByTestId('nav-dashboard').count(), 0)
        assert.ok(!(await app.commandNames()).includes('store_auth_data'))
      } finally {
        await app.close()
      }
    })
  }
})
