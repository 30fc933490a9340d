// A window smaller than the program's minimum size (a window manager that does
// not keep to the size hint): at 400x300 every control, in English and Arabic,
// signed out and on the dashboard, can still be scrolled to and is uncovered,
// and the dashboard header's parts do not overlap. The check is the one the
// tray application's test runs at the minimum size.

import assert from 'node:assert/strict'
import fs from 'node:fs'
import path from 'node:path'
import { after, before, describe, it } from 'node:test'

import { USER, frontendDir, signedInShell, startEnvironment } from '../support/harness.js'

const check = fs.readFileSync(path.join(frontendDir, 'tests/support/unreachable-controls.js'), 'utf8')
const byId = (id) => `[data-testid="${id}"]`
const SIGNED_OUT = [
  ...['titlebar-locale', 'titlebar-theme', 'titlebar-minimize', 'titlebar-close'].map(byId),
  ...['auth-email', 'auth-password', 'auth-forgot', 'auth-sign-in', 'auth-google'].map(byId),
  '.contact:last-child',
]
const DASHBOARD = [
  ...['titlebar-minimize', 'titlebar-close', 'nav-dashboard', 'nav-health', 'nav-printers'].map(byId),
  ...['nav-settings', 'dashboard-locale', 'dashboard-theme', 'dashboard-logout'].map(byId),
  '.user-name',
  byId('overview-print-test'),
]

let env
before(async () => {
  env = await startEnvironment()
})
after(async () => {
  await env?.close()
})

describe('a window smaller than the minimum', () => {
  for (const signedIn of [false, true]) {
    for (const locale of ['en', 'ar']) {
      const screen = `${signedIn ? 'dashboard' : 'signed out'}, ${locale}`
      it(`at 400x300 every control can be scrolled to (${screen})`, async () => {
        const storage = signedIn ? { locale, korvuUser: JSON.stringify(USER) } : { locale }
        const app = await env.open({ answers: signedInShell(), storage })
        try {
          await app.page.setViewportSize({ width: 400, height: 300 })
          await app.page.waitForSelector(signedIn ? byId('overview-print-test') : byId('auth-email'))
          await app.page.waitForTimeout(600) // the page transition ends
          const problems = await app.page.evaluate(`(${check})(${JSON.stringify(signedIn ? DASHBOARD : SIGNED_OUT)})`)
          assert.deepEqual(problems, [], screen)
        } finally {
          await app.close()
        }
      })
    }
  }
})
