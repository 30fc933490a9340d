// The browser tests' surroundings: Debian's Chromium driven by playwright-core,
// the built page (dist/) from a loopback server, the account-service stand-in,
// and the page-side shell stand-in. Every request that does not go to one of
// the two loopback servers is refused and noted in `blocked`.

import fs from 'node:fs'
import os from 'node:os'
import path from 'node:path'
import { fileURLToPath } from 'node:url'
import { chromium } from 'playwright-core'

import { MESSAGE_DURATION_MS } from '../../src/composables/useMessage.js'
import { startAccountService } from './account-service.js'
import { installShell } from './shell-stand-in.js'
import { startStaticServer } from './static-server.js'

export const frontendDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..')
export const artifactDir =
  process.env.KORVU_FRONTEND_ARTIFACT_DIR ??
  path.resolve(frontendDir, '../build/artifacts/frontend')

const CHROMIUM = process.env.KORVU_CHROMIUM ?? '/usr/bin/chromium'

export const PRINTER_A = {
  name: 'A',
  displayName: 'Front Desk',
  options: {
    width: '210',
    height: '297',
    zoom: '1',
    margin_top: '5',
    margin_bottom: '5',
    margin_left: '4',
    margin_right: '4',
    orientation: 'Landscape',
    copies: '2',
  },
  status: 'idle',
  description: 'cups-pdf:/',
  is_default: true,
}

export const PRINTER_B = {
  name: 'B',
  displayName: 'B',
  options: {
    width: '80',
    height: '297',
    zoom: '1',
    margin_top: '0',
    margin_bottom: '0',
    margin_left: '0',
    margin_right: '0',
    orientation: 'Portrait',
    copies: '1',
  },
  description: 'cups-pdf:/',
  is_default: false,
}

export const USER = { id: 7, name: 'Rana Haddad', email: 'rana@example.test' }

export function loginAnswer(user = USER, token = 'token-abc') {
  return { status: 200, body: { status: true, message: 'ok', data: { access_token: token, user } } }
}

// Answers of a shell whose every command succeeds.
export function signedInShell() {
  return {
    store_auth_data: { ok: null },
    logout_auth_data: { ok: null },
    initialize_korvu_app: {
      ok: 'Dependencies were already installed and validated.',
      events: [
        ['setup-progress', 'Checking internet connection...'],
        ['setup-progress', 'Validating resource availability...'],
        ['setup-progress', 'Dependencies already installed'],
      ],
    },
    check_browser_extension: {
      ok: {
        installed: true,
        browser_name: 'chrome',
        extension_id: 'kdnahcfpjemobglikfpadmhcgjneobli',
        install_url: '',
        detected_path:
          '/home/user/.config/google-chrome/Default/Extensions/kdnahcfpjemobglikfpadmhcgjneobli',
        install_supported: true,
        message: 'Extension found',
      },
    },
    open_url_in_browser: { ok: null },
    register_bridge: { ok: null },
    find_converter: { ok: '/usr/bin/wkhtmltopdf' },
    get_configured_printers: { ok: [PRINTER_A, PRINTER_B] },
    save_printer_config: { ok: [PRINTER_A, PRINTER_B] },
    print_html_to_printers: { ok: null },
    start_oauth_server: { ok: { success: true, port: 5173, error: null } },
    wait_for_oauth_callback: { hold: true },
  }
}

// Waits until `check` answers true (it may be async), polling every 50 ms.
export async function until(check, { timeout = 20000, what = 'condition' } = {}) {
  const deadline = Date.now() + timeout
  for (;;) {
    if (await check()) return
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`)
    await new Promise((resolve) => setTimeout(resolve, 50))
  }
}

// One browser, the two loopback servers; open() gives a fresh page with empty
// storage for each test.
export async function startEnvironment() {
  const dist = path.join(frontendDir, 'dist')
  if (!fs.existsSync(path.join(dist, 'index.html'))) {
    throw new Error(`${dist} has no index.html: run npm run build first`)
  }
  // A copy of the build, so that a new build while the tests run changes nothing.
  const copy = fs.mkdtempSync(path.join(os.tmpdir(), 'korvu-dist-'))
  fs.cpSync(dist, copy, { recursive: true })
  const site = await startStaticServer(copy)
  const account = await startAccountService()
  // playwright makes a fresh profile folder (--user-data-dir) for each launch
  // and removes it when the browser closes.
  const browser = await chromium.launch({
    executablePath: CHROMIUM,
    headless: true,
    args: [
      '--no-sandbox',
      '--disable-gpu',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
    ],
  })
  fs.mkdirSync(artifactDir, { recursive: true })

  const defaultSettings = () => ({
    accountServiceUrl: account.url,
    googleClientId: 'client-42.apps.example.test',
    googleAuthEndpoint: `${account.url}/o/oauth2/v2/auth`,
    extensionStorePages: {
      chrome: `${account.url}/store/chrome`,
      edge: `${account.url}/store/edge`,
      firefox: `${account.url}/store/firefox`,
    },
  })

  async function open({ answers = {}, settings = {}, storage = null, login = [] } = {}) {
    account.setLogin(login)
    account.requests.length = 0
    const context = await browser.newContext({ viewport: { width: 1000, height: 700 } })
    const blocked = []
    const allowed = new Set([site.url, account.url])
    await context.route('**/*', (route) => {
      const url = route.request().url()
      if (allowed.has(new URL(url).origin)) return route.continue()
      blocked.push(url)
      return route.abort('blockedbyclient')
    })
    const page = await context.newPage()
    const consoleLines = []
    page.on('console', (message) => consoleLines.push(message.text()))
    const pageErrors = []
    page.on('pageerror', (error) => pageErrors.push(String(error)))
    await page.addInitScript(installShell, {
      settings: { ...defaultSettings(), ...settings },
      answers,
    })
    if (storage) {
      // Written once, before the page's first load; later loads keep what the
      // page itself stored.
      await page.addInitScript((entries) => {
        if (sessionStorage.getItem('__seeded')) return
        sessionStorage.setItem('__seeded', '1')
        localStorage.clear()
        for (const [key, value] of Object.entries(entries)) localStorage.setItem(key, value)
      }, storage)
    }
    await page.goto(`${site.url}/index.html`)
    await page.waitForSelector('.app-layout')

    return {
      page,
      context,
      blocked,
      consoleLines,
      pageErrors,
      account,
      commands: () => page.evaluate(() => window.__shell.commands()),
      commandNames: () => page.evaluate(() => window.__shell.commands().map((call) => call.name)),
      callsOf: (name) =>
        page.evaluate((n) => window.__shell.calls.filter((call) => call.name === n), name),
      setAnswer: (name, answer) =>
        page.evaluate(([n, a]) => window.__shell.setAnswer(n, a), [name, answer]),
      release: (name, answer) =>
        page.evaluate(([n, a]) => window.__shell.release(n, a), [name, answer]),
      waiting: (name) => page.evaluate((n) => window.__shell.waiting(n), name),
      storage: () => page.evaluate(() => ({ ...localStorage })),
      text: (testId) => page.getByTestId(testId).innerText(),
      // The text of the message line of `kind` ('error' or 'success'), once
      // it shows one.
      async message(kind) {
        const line = page.getByTestId(`message-${kind}`)
        await line.waitFor()
        return (await line.innerText()).trim()
      },
      // The dashboard's printers view, with its first card shown.
      async openPrinters() {
        await page.getByTestId('nav-printers').click()
        await page.locator('[data-testid="printer-card"]').first().waitFor()
      },
      // Waits until the clearing of every message shown so far has run. Each
      // message clears the line MESSAGE_DURATION_MS after it was shown,
      // whatever shows then: a message shown sooner may go with it at once.
      afterMessages: () => page.waitForTimeout(MESSAGE_DURATION_MS + 250),
      // A new start of the application: the page loads again with the
      // storage it left.
      async restart() {
        await page.reload()
        await page.waitForSelector('.app-layout')
      },
      async screenshot(name) {
        // Transitions end before the picture is taken.
        await page.waitForTimeout(600)
        await page.screenshot({ path: path.join(artifactDir, `${name}.png`) })
      },
      close: () => context.close(),
    }
  }

  // The dashboard of a remembered user (USER), with `storage` beside it.
  async function openDashboard(answers = {}, storage = {}) {
    const app = await open({
      answers: { ...signedInShell(), ...answers },
      storage: { korvuUser: JSON.stringify(USER), ...storage },
    })
    await app.page.getByTestId('nav-dashboard').waitFor()
    return app
  }

  return {
    open,
    openDashboard,
    account,
    site,
    async close() {
      await browser.close()
      await site.close()
      await account.close()
      fs.rmSync(copy, { recursive: true, force: true })
    },
  }
}
