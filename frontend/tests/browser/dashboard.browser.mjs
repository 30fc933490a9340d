// The dashboard and the printer settings dialog in the built page, with a
// remembered user and the shell stood in.

import assert from 'node:assert/strict'
import { after, before, describe, it } from 'node:test'

import {
  PRINTER_A,
  PRINTER_B,
  USER,
  startEnvironment,
  until,
} from '../support/harness.js'

const TEST_PAGE =
  '<h1>Korvu ZRB Test Print</h1><p>If you can see this, your printer is correctly configured!</p>'

let env
before(async () => {
  env = await startEnvironment()
})
after(async () => {
  await env?.close()
})

async function openSettingsOf(app, name) {
  await app.page
    .locator(`[data-testid="printer-card"][data-printer="${name}"]`)
    .getByTestId('printer-configure')
    .click()
  await app.page.getByTestId('printer-settings-dialog').waitFor()
}

describe('start with a remembered user', () => {
  it('shows the dashboard, runs the setup and opens the store page when the extension is missing', async () => {
    const missing = {
      installed: false,
      browser_name: 'chrome',
      extension_id: 'kdnahcfpjemobglikfpadmhcgjneobli',
      install_url: 'https://chromewebstore.google.com/detail/kdnahcfpjemobglikfpadmhcgjneobli',
      detected_path: null,
      install_supported: true,
      message: 'Extension not found',
    }
    const app = await env.openDashboard({ check_browser_extension: { ok: missing } })
    try {
      await until(async () => (await app.commandNames()).includes('open_url_in_browser'), {
        what: 'the store page',
      })
      assert.deepEqual((await app.callsOf('open_url_in_browser'))[0].args, {
        browser: 'chrome',
        url: `${app.account.url}/store/chrome`,
      })
      assert.ok((await app.commandNames()).includes('initialize_korvu_app'))
      const banner = app.page.getByTestId('extension-banner')
      await banner.waitFor()
      const text = await banner.innerText()
      assert.ok(text.includes('Browser Extension required'), text)
      assert.ok(text.includes('Chrome extension not detected.'), text)
      // The setup's texts, translated, in the activity card; the run ends ready.
      const activity = app.page.getByTestId('activity-card')
      await until(
        async () =>
          (await activity.innerText()).includes('Dependencies already installed and validated.'),
        {
          what: 'the setup log',
        },
      )
      assert.ok((await app.page.getByTestId('setup-card').innerText()).includes('Ready'))
      assert.ok((await app.page.locator('body').innerText()).includes(USER.name))
      assert.deepEqual(app.blocked, [])
    } finally {
      await app.close()
    }
  })

  it('names the checked browser in the banner when the check fails', async () => {
    const app = await env.openDashboard({
      check_browser_extension: { error: 'Failed to read profiles' },
    })
    try {
      const banner = app.page.getByTestId('extension-banner')
      await banner.waitFor()
      const text = await banner.innerText()
      assert.ok(text.includes('Chrome extension not detected.'), text)
      assert.ok(!(await app.commandNames()).includes('open_url_in_browser'))
    } finally {
      await app.close()
    }
  })

  it('shows "Setup failed" when the setup fails', async () => {
    const app = await env.openDashboard({
      initialize_korvu_app: { error: 'Failed to initialize dependencies: no network' },
    })
    try {
      assert.equal(await app.message('error'), 'Setup failed')
    } finally {
      await app.close()
    }
  })
})

describe('extension banner', () => {
  it('reports the installed extension, checks again, and opens a store page for a browser', async () => {
    const app = await env.openDashboard()
    try {
      const banner = app.page.getByTestId('extension-banner')
      await until(async () => (await banner.count()) === 1, { what: 'the banner' })
      assert.ok(
        (await banner.innerText()).includes('Korvu Chrome extension is installed and ready.'),
      )

      await app.page.getByTestId('extension-check-again').click()
      await until(async () => (await app.callsOf('check_browser_extension')).length === 2, {
        what: 'the second check',
      })
      assert.deepEqual((await app.callsOf('check_browser_extension'))[1].args, {
        browser: 'chrome',
      })
      assert.equal((await app.callsOf('open_url_in_browser')).length, 0)

      await app.setAnswer('check_browser_extension', {
        ok: { installed: false, browser_name: 'firefox', install_url: '', message: 'Not found' },
      })
      await app.page.getByTestId('extension-store-firefox').click()
      await until(async () => (await app.callsOf('open_url_in_browser')).length === 1, {
        what: 'the store page',
      })
      assert.deepEqual((await app.callsOf('check_browser_extension'))[2].args, {
        browser: 'firefox',
      })
      assert.deepEqual((await app.callsOf('open_url_in_browser'))[0].args, {
        browser: 'firefox',
        url: `${app.account.url}/store/firefox`,
      })
      await until(
        async () => (await banner.innerText()).includes('Firefox extension not detected.'),
        {
          what: 'the Firefox banner',
        },
      )
      // Check Again now asks for the browser of the last check, without a store page.
      await app.page.getByTestId('extension-check-again').click()
      await until(async () => (await app.callsOf('check_browser_extension')).length === 4)
      assert.deepEqual((await app.callsOf('check_browser_extension'))[3].args, {
        browser: 'firefox',
      })
      await app.page.waitForTimeout(300)
      assert.equal((await app.callsOf('open_url_in_browser')).length, 1)
    } finally {
      await app.close()
    }
  })
})

describe('overview', () => {
  it('shows the last three of five setup messages, oldest first', async () => {
    const texts = ['first step', 'second step', 'third step', 'fourth step', 'fifth step']
    const app = await env.openDashboard({
      initialize_korvu_app: { ok: null, events: texts.map((text) => ['setup-progress', text]) },
    })
    try {
      const activity = app.page.getByTestId('activity-card')
      await until(async () => (await activity.innerText()).includes('fifth step'), {
        what: 'the last message',
      })
      const shown = await activity.innerText()
      assert.ok(!shown.includes('first step') && !shown.includes('second step'), shown)
      const at = ['third step', 'fourth step', 'fifth step'].map((text) => shown.indexOf(text))
      assert.ok(at[0] >= 0 && at[0] < at[1] && at[1] < at[2], shown)
    } finally {
      await app.close()
    }
  })

  it('prints the test page on the default printer', async () => {
    const app = await env.openDashboard()
    try {
      await app.page.getByTestId('overview-print-test').click()
      assert.equal(await app.message('success'), 'Test print sent!')
      const [print] = await app.callsOf('print_html_to_printers')
      assert.deepEqual(print.args, { req: { html: TEST_PAGE, printer_type: 'pos', printers: [] } })
    } finally {
      await app.close()
    }
  })

  it("shows the print failure with the shell's text", async () => {
    const app = await env.openDashboard({ print_html_to_printers: { error: 'No printers available' } })
    try {
      await app.page.getByTestId('overview-print-test').click()
      assert.equal(await app.message('error'), 'Print failed: No printers available')
    } finally {
      await app.close()
    }
  })

  it('runs the setup again from Settings', async () => {
    const app = await env.openDashboard()
    try {
      await until(async () => (await app.callsOf('initialize_korvu_app')).length === 1)
      await app.page.getByTestId('setup-card').waitFor()
      await app.page.getByTestId('nav-settings').click()
      await until(async () => (await app.callsOf('initialize_korvu_app')).length === 2, {
        what: 'a second run',
      })
    } finally {
      await app.close()
    }
  })
})

describe('health', () => {
  const outcomes = [
    { answer: { ok: null }, shown: 'Bridge enabled successfully! Please reload your browser.' },
    {
      answer: { error: 'Failed to write manifest' },
      shown: 'Failed to enable bridge: Failed to write manifest',
    },
  ]
  for (const { answer, shown } of outcomes) {
    it(`shows "${shown}"`, async () => {
      const app = await env.openDashboard({ register_bridge: answer })
      try {
        await app.page.getByTestId('nav-health').click()
        const result = app.page.getByTestId('bridge-result')
        await result.waitFor()
        assert.equal((await result.innerText()).trim(), shown)
        // Registered once when the dashboard opened, once more from the button.
        await app.page.getByTestId('bridge-enable').click()
        await until(async () => (await app.callsOf('register_bridge')).length === 2, {
          what: 'the second registration',
        })
      } finally {
        await app.close()
      }
    })
  }
})

describe('printers', () => {
  it('lists the printers and prints a test page on one of them', async () => {
    const app = await env.openDashboard()
    try {
      await app.openPrinters()
      const cards = app.page.locator('[data-testid="printer-card"]')
      assert.deepEqual(await cards.evaluateAll((all) => all.map((card) => card.dataset.printer)), [
        'A',
        'B',
      ])
      const first = await cards.nth(0).innerText()
      assert.ok(first.includes('Front Desk') && first.includes('DEFAULT'), first)
      assert.ok(!(await cards.nth(1).innerText()).includes('DEFAULT'))

      await cards.nth(1).getByTestId('printer-test').click()
      assert.equal(await app.message('success'), 'Test print sent to B!')
      const [print] = await app.callsOf('print_html_to_printers')
      assert.deepEqual(print.args.req.printers, [PRINTER_B])
    } finally {
      await app.close()
    }
  })

  it('shows the empty list and a failed load', async () => {
    const app = await env.openDashboard({
      get_configured_printers: [{ ok: [] }, { error: 'lpstat: scheduler not responding' }],
    })
    try {
      await app.page.getByTestId('nav-printers').click()
      await app.page.getByTestId('printers-empty').waitFor()
      assert.equal(
        (await app.text('printers-empty')).trim(),
        'No printers detected on this system.',
      )
      await app.page.getByTestId('printers-refresh').click()
      // With no printer listed the view itself says why, once.
      await app.page.getByTestId('printers-unreachable').waitFor()
      assert.equal(
        (await app.text('printers-unreachable-reason')).trim(),
        'Unable to load printers: lpstat: scheduler not responding',
      )
      assert.equal(await app.page.getByTestId('printers-error').count(), 0)
    } finally {
      await app.close()
    }
  })
})

describe('printers while loading and on request', () => {
  it('shows the scanning placeholder while the first load runs', async () => {
    const app = await env.openDashboard({ get_configured_printers: { ok: [PRINTER_A], delay: 1500 } })
    try {
      await app.page.getByTestId('nav-printers').click()
      await app.page.getByTestId('printers-scanning').waitFor()
      assert.equal((await app.text('printers-scanning')).trim(), 'Scanning for printers...')
      await app.page.locator('[data-testid="printer-card"]').first().waitFor()
      assert.equal(await app.page.getByTestId('printers-scanning').count(), 0)
    } finally {
      await app.close()
    }
  })

  it('opens the dialog of the printer a configure-printer event names', async () => {
    const app = await env.openDashboard()
    try {
      await until(
        async () =>
          (await app.callsOf('event:listen')).some(
            (call) => call.args.event === 'configure-printer',
          ),
        { what: 'the listener' },
      )
      await app.page.waitForTimeout(100)
      await app.page.evaluate(() => window.__shell.emit('configure-printer', { printerName: 'B' }))
      await app.page.getByTestId('printer-settings-dialog').waitFor()
      assert.equal(await app.page.getByTestId('field-width').inputValue(), '80')
      assert.ok((await app.text('printer-settings-dialog')).includes('B'))
      assert.equal((await app.callsOf('get_configured_printers')).length, 1)
    } finally {
      await app.close()
    }
  })
})

describe('printer settings dialog', () => {
  const templates = [
    { button: 'template-pos80', width: '80', height: '297' },
    { button: 'template-a4', width: '210', height: '297' },
    { button: 'template-label58', width: '58', height: '297' },
  ]
  for (const { button, width, height } of templates) {
    it(`${button} then Save sends every value as text`, async () => {
      const app = await env.openDashboard()
      try {
        await app.openPrinters()
        await openSettingsOf(app, 'A')
        await app.page.getByTestId(button).click()
        assert.equal(await app.page.getByTestId('field-width').inputValue(), width)
        await app.page.getByTestId('dialog-save').click()
        await app.page.getByTestId('printers-saved').waitFor()
        await app.page.getByTestId('printer-settings-dialog').waitFor({ state: 'detached' })
        const [save] = await app.callsOf('save_printer_config')
        assert.deepEqual(save.args.printer, {
          ...PRINTER_A,
          options: {
            width,
            height,
            zoom: '1.0',
            margin_top: '0',
            margin_bottom: '0',
            margin_left: '0',
            margin_right: '0',
            orientation: 'Landscape',
            copies: '2',
          },
        })
      } finally {
        await app.close()
      }
    })
  }

  it('keeps the dialog open with the edits when the save is rejected', async () => {
    const rejection = 'Invalid zoom: 9 (must be between 0.1 and 5)'
    const app = await env.openDashboard({ save_printer_config: { error: rejection } })
    try {
      await app.openPrinters()
      await openSettingsOf(app, 'B')
      await app.page.getByTestId('field-zoom').fill('9')
      await app.page.getByTestId('field-width').fill('080')
      await app.page.getByTestId('dialog-save').click()
      await app.page.getByTestId('printers-error').waitFor()
      assert.equal(
        (await app.text('printers-error')).trim(),
        `Unable to save printer settings: ${rejection}`,
      )
      assert.equal(await app.page.getByTestId('printer-settings-dialog').isVisible(), true)
      assert.equal(await app.page.getByTestId('field-zoom').inputValue(), '9')
      const [save] = await app.callsOf('save_printer_config')
      assert.equal(save.args.printer.options.zoom, '9')
      assert.equal(save.args.printer.options.width, '80')
      assert.equal(save.args.printer.options.height, '297')
    } finally {
      await app.close()
    }
  })

  it('sends an emptied field as empty text', async () => {
    const app = await env.openDashboard({ save_printer_config: { error: 'Invalid width: ' } })
    try {
      await app.openPrinters()
      await openSettingsOf(app, 'B')
      await app.page.getByTestId('field-width').fill('')
      await app.page.getByTestId('dialog-save').click()
      await app.page.getByTestId('printers-error').waitFor()
      const [save] = await app.callsOf('save_printer_config')
      assert.equal(save.args.printer.options.width, '')
      assert.equal(await app.page.getByTestId('printer-settings-dialog').isVisible(), true)
    } finally {
      await app.close()
    }
  })

  it('prints the edited values without saving, and Cancel drops the edits', async () => {
    const app = await env.openDashboard()
    try {
      await app.openPrinters()
      await openSettingsOf(app, 'A')
      await app.page.getByTestId('field-copies').fill('3')
      await app.page.getByTestId('field-orientation').selectOption('Portrait')
      await app.page.getByTestId('dialog-test-print').click()
      assert.equal(await app.message('success'), 'Test print sent to Front Desk!')
      const [print] = await app.callsOf('print_html_to_printers')
      assert.deepEqual(print.args.req.printers, [
        { ...PRINTER_A, options: { ...PRINTER_A.options, copies: '3', orientation: 'Portrait' } },
      ])
      assert.equal((await app.callsOf('save_printer_config')).length, 0)

      await app.page.getByTestId('dialog-cancel').click()
      await app.page.getByTestId('printer-settings-dialog').waitFor({ state: 'detached' })
      await openSettingsOf(app, 'A')
      assert.equal(await app.page.getByTestId('field-copies').inputValue(), '2')
      // A click on the card keeps it open; one on the dark area around it closes it.
      await app.page.getByTestId('printer-settings-dialog').click({ position: { x: 250, y: 70 } })
      assert.equal(await app.page.getByTestId('printer-settings-dialog').isVisible(), true)
      await app.page.getByTestId('printer-settings-overlay').click({ position: { x: 5, y: 5 } })
      await app.page.getByTestId('printer-settings-dialog').waitFor({ state: 'detached' })
    } finally {
      await app.close()
    }
  })
})
