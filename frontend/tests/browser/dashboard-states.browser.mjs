// What the dashboard tells about itself: the printing service by its converter
// setup, a print system that cannot be reached, the settings dialog's own
// results and keyboard, long queue names, and a test print's busy state and
// outcome on its card. The built page in Chromium, the shell stood in; a
// screenshot of each state in English and Arabic.

import assert from 'node:assert/strict'
import { after, before, describe, it } from 'node:test'

import { PRINTER_A, PRINTER_B, startEnvironment, until } from '../support/harness.js'

let env
before(async () => {
  env = await startEnvironment()
})
after(async () => {
  await env?.close()
})

const card = (app, name) => app.page.locator(`[data-testid="printer-card"][data-printer="${name}"]`)

// The element a user would see at the centre of the one matching `selector`:
// true when it is that element or inside it (nothing covers it).
function seenAtCentre(page, selector) {
  return page.evaluate((wanted) => {
    const element = document.querySelector(wanted)
    if (!element) return false
    const box = element.getBoundingClientRect()
    const top = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2)
    return top !== null && element.contains(top)
  }, selector)
}

function inViewport(locator) {
  return locator.evaluate((element) => {
    const box = element.getBoundingClientRect()
    return box.height > 0 && box.top >= 0 && box.bottom <= window.innerHeight
  })
}

describe('printing service by its converter setup', () => {
  const REASON =
    'Failed to initialize dependencies: No internet connectivity detected. Last error: Failed to connect to https://example.test/: timed out'
  const outcomes = [
    { name: 'succeeds', answer: { ok: 'Dependencies were already installed and validated.' }, state: 'Operational', enabled: true },
    { name: 'fails', answer: { error: REASON }, state: 'Setup failed', enabled: false, reason: REASON },
  ]
  for (const { name, answer, state, enabled, reason } of outcomes) {
    for (const locale of ['en', 'ar']) {
      it(`shows the service as set up only when the setup ${name} (${locale})`, async () => {
        const app = await env.openDashboard({ initialize_korvu_app: { hold: true } }, { locale })
        try {
          const status = app.page.getByTestId('service-state')
          await until(async () => (await app.waiting('initialize_korvu_app')) === 1, { what: 'the setup run' })
          // No run has finished: not operational, and no test page can be asked for.
          assert.equal((await status.innerText()).trim(), locale === 'ar' ? 'جارٍ الإعداد' : 'Setting up')
          assert.equal(await app.page.getByTestId('overview-print-test').isDisabled(), true)

          await app.release('initialize_korvu_app', answer)
          const shown = locale === 'ar' ? { Operational: 'يعمل', 'Setup failed': 'فشل الإعداد' }[state] : state
          await until(async () => (await status.innerText()).trim() === shown, { what: shown })
          assert.equal(await app.page.getByTestId('overview-print-test').isEnabled(), enabled)
          const failure = app.page.getByTestId('activity-failure')
          if (reason) {
            // The reason is in the recent activity, whole, after the run's steps.
            const text = await failure.innerText()
            assert.ok(text.includes(reason), text)
            assert.ok(text.includes(locale === 'ar' ? 'فشل الإعداد' : 'Setup failed'), text)
            // ... and beside the service's state, in view at once.
            const beside = app.page.getByTestId('service-reason')
            assert.equal((await beside.getAttribute('title')), reason)
            assert.equal(await inViewport(beside), true)
            await app.screenshot(`dashboard-setup-failed-${locale}`)
            await failure.scrollIntoViewIfNeeded()
            assert.equal(await seenAtCentre(app.page, '[data-testid="activity-failure"]'), true)
            await app.screenshot(`dashboard-setup-failed-activity-${locale}`)
          } else {
            assert.equal(await failure.count(), 0)
            assert.equal(await app.page.getByTestId('service-reason').count(), 0)
          }
        } finally {
          await app.close()
        }
      })
    }
  }

  it('a second run after a failure that succeeds makes the service operational', async () => {
    const app = await env.openDashboard({
      initialize_korvu_app: [{ error: 'Failed to initialize dependencies: Resource not found: http://x/' }, { ok: null }],
    })
    try {
      const status = app.page.getByTestId('service-state')
      await until(async () => (await status.innerText()).trim() === 'Setup failed', { what: 'the failure' })
      await app.page.getByTestId('nav-settings').click()
      await until(async () => (await status.innerText()).trim() === 'Operational', { what: 'the second run' })
      assert.equal(await app.page.getByTestId('activity-failure').count(), 0)
    } finally {
      await app.close()
    }
  })
})

describe('print system that cannot be reached', () => {
  const answers = [
    { name: 'an empty list', answer: { ok: [] }, shown: 'printers-empty', hidden: 'printers-unreachable' },
    {
      name: 'a failed listing',
      answer: { error: 'lpstat: Scheduler is not running.' },
      shown: 'printers-unreachable',
      hidden: 'printers-empty',
    },
  ]
  for (const { name, answer, shown, hidden } of answers) {
    for (const locale of ['en', 'ar']) {
      it(`tells ${name} apart (${locale})`, async () => {
        const app = await env.openDashboard({ get_configured_printers: answer }, { locale })
        try {
          await app.page.getByTestId('nav-printers').click()
          await app.page.getByTestId(shown).waitFor()
          assert.equal(await app.page.getByTestId(hidden).count(), 0)
          const text = await app.text(shown)
          if (shown === 'printers-unreachable') {
            // The listing's own error, once, in the view itself: no error line above it.
            const sentence =
              locale === 'ar'
                ? 'تعذّر تحميل الطابعات: \u2068lpstat: Scheduler is not running.\u2069'
                : 'Unable to load printers: lpstat: Scheduler is not running.'
            assert.equal((await app.text('printers-unreachable-reason')).trim(), sentence)
            assert.ok(!text.includes('No printers detected'), text)
            assert.equal(await app.page.getByTestId('printers-error').count(), 0)
            await app.screenshot(`dashboard-print-system-unreachable-${locale}`)
          } else {
            assert.ok(text.includes(locale === 'ar' ? 'لم يتم اكتشاف أي طابعات' : 'No printers detected on this system.'), text)
            assert.equal(await app.page.getByTestId('printers-error').count(), 0)
          }
        } finally {
          await app.close()
        }
      })
    }
  }

  it('a load that works after a failed one clears the unreachable state', async () => {
    const app = await env.openDashboard({
      get_configured_printers: [{ error: 'lpstat: Scheduler is not running.' }, { ok: [PRINTER_B] }],
    })
    try {
      await app.page.getByTestId('nav-printers').click()
      await app.page.getByTestId('printers-unreachable').waitFor()
      await app.page.getByTestId('printers-refresh').click()
      await card(app, 'B').waitFor()
      assert.equal(await app.page.getByTestId('printers-unreachable').count(), 0)
    } finally {
      await app.close()
    }
  })
})

describe('settings dialog shows its own results and holds the keyboard', () => {
  for (const locale of ['en', 'ar']) {
    it(`shows a refused save inside the dialog, in front of the overlay (${locale})`, async () => {
      const refusal = 'Invalid printer configuration: width must be a positive number'
      const app = await env.openDashboard({ save_printer_config: { error: refusal } }, { locale })
      try {
        await app.openPrinters()
        await card(app, 'B').getByTestId('printer-configure').click()
        await app.page.getByTestId('printer-settings-dialog').waitFor()
        await app.page.getByTestId('field-width').fill('-5')
        await app.page.getByTestId('dialog-save').click()
        const inside = app.page.getByTestId('printer-settings-dialog').getByTestId('dialog-error')
        await inside.waitFor()
        const shown = {
          en: `Unable to save printer settings: ${refusal}`,
          // A rule of no known form keeps its words under the translated prefix.
          ar: 'تعذّر حفظ إعدادات الطابعة: \u2068إعدادات الطابعة غير صالحة: \u2068width must be a positive number\u2069\u2069',
        }[locale]
        assert.equal((await inside.innerText()).trim(), shown)
        assert.equal(await seenAtCentre(app.page, '[data-testid="dialog-error"]'), true)
        assert.equal(await inViewport(inside), true)
        assert.equal(await app.page.getByTestId('field-width').inputValue(), '-5')
        await app.screenshot(`dashboard-dialog-save-refused-${locale}`)

        // The next opening starts without the old refusal.
        await app.page.keyboard.press('Escape')
        await app.page.getByTestId('printer-settings-dialog').waitFor({ state: 'detached' })
        await card(app, 'B').getByTestId('printer-configure').click()
        await app.page.getByTestId('printer-settings-dialog').waitFor()
        assert.equal(await app.page.getByTestId('dialog-error').count(), 0)
      } finally {
        await app.close()
      }
    })
  }

  it("shows the test print's busy state and outcome inside the dialog", async () => {
    const outcomes = [
      [{ ok: null }, 'success', 'Test print sent to Front Desk!'],
      [{ error: 'lp: The printer or class does not exist.' }, 'error', 'Print failed: lp: The printer or class does not exist.'],
    ]
    const app = await env.openDashboard({ print_html_to_printers: { hold: true } })
    try {
      await app.openPrinters()
      await card(app, 'A').getByTestId('printer-configure').click()
      const dialog = app.page.getByTestId('printer-settings-dialog')
      await dialog.waitFor()
      for (const [answer, kind, text] of outcomes) {
        await app.page.getByTestId('dialog-test-print').click()
        await until(async () => (await app.waiting('print_html_to_printers')) === 1, { what: 'the print' })
        assert.equal(await app.page.getByTestId('dialog-test-print').isDisabled(), true)
        await app.release('print_html_to_printers', answer)
        const result = dialog.getByTestId('dialog-print-result')
        await until(async () => (await result.count()) === 1 && (await result.innerText()).trim() === text, { what: text })
        assert.ok((await result.getAttribute('class')).includes(kind))
        assert.equal(await seenAtCentre(app.page, '[data-testid="dialog-print-result"]'), true)
        assert.equal(await app.page.getByTestId('dialog-test-print').isEnabled(), true)
      }
    } finally {
      await app.close()
    }
  })

  it('moves focus in, cycles Tab inside, closes on Escape and gives focus back to Configure', async () => {
    const app = await env.openDashboard()
    try {
      await app.openPrinters()
      const configure = card(app, 'B').getByTestId('printer-configure')
      await configure.focus()
      await app.page.keyboard.press('Enter')
      await app.page.getByTestId('printer-settings-dialog').waitFor()
      const focusInDialog = () =>
        app.page.evaluate(() =>
          document.querySelector('[data-testid="printer-settings-dialog"]').contains(document.activeElement),
        )
      await until(focusInDialog, { what: 'focus in the dialog' })
      const controls = await app.page.evaluate(
        () =>
          document
            .querySelector('[data-testid="printer-settings-dialog"]')
            .querySelectorAll('button:not([disabled]), input, select').length,
      )
      // Around the dialog more than once, both ways: focus never leaves it.
      for (const key of ['Tab', 'Shift+Tab']) {
        for (let step = 0; step < controls + 3; step += 1) {
          await app.page.keyboard.press(key)
          assert.equal(await focusInDialog(), true, `${key} ${step}`)
        }
      }
      // From the last control Tab comes back to the first.
      const first = await app.page.evaluate(() => {
        const all = document.querySelector('[data-testid="printer-settings-dialog"]').querySelectorAll('button, input, select')
        all[all.length - 1].focus()
        return all[0].dataset.testid
      })
      await app.page.keyboard.press('Tab')
      assert.equal(await app.page.evaluate(() => document.activeElement.dataset.testid), first)

      await app.page.keyboard.press('Escape')
      await app.page.getByTestId('printer-settings-dialog').waitFor({ state: 'detached' })
      await until(
        () =>
          app.page.evaluate(
            () => document.activeElement?.closest('[data-printer]')?.dataset.printer === 'B' &&
              document.activeElement.dataset.testid === 'printer-configure',
          ),
        { what: 'focus back on Configure' },
      )
      assert.equal((await app.callsOf('save_printer_config')).length, 0)
    } finally {
      await app.close()
    }
  })
})

describe('printer cards', () => {
  const BASE = 'Warehouse_North_Dock_Label_Printer_Zebra_ZT410_Building_7'
  const longNamed = ['_Left', '_Right'].map((end, index) => ({
    ...PRINTER_B,
    name: BASE + end,
    displayName: BASE + end,
    description: `ipp://10.20.30.${40 + index}/ipp/print/${BASE}${end}`,
    is_default: index === 0,
  }))

  for (const locale of ['en', 'ar']) {
    it(`shows long names that share a beginning whole, with name and description on hover (${locale})`, async () => {
      const app = await env.openDashboard({ get_configured_printers: { ok: longNamed } }, { locale })
      try {
        await app.openPrinters()
        for (const printer of longNamed) {
          const identity = card(app, printer.name).getByTestId('printer-identity')
          assert.equal(await identity.getAttribute('title'), `${printer.displayName}\n${printer.description}`)
          // The whole name is on the card, inside it, nothing cut off.
          const fits = await card(app, printer.name).evaluate((element) => {
            const name = element.querySelector('.printer-name')
            const box = element.getBoundingClientRect()
            const named = name.getBoundingClientRect()
            return (
              name.scrollWidth <= name.clientWidth &&
              named.left >= box.left - 1 &&
              named.right <= box.right + 1 &&
              name.textContent.trim()
            )
          })
          assert.equal(fits, printer.displayName)
        }
        await app.screenshot(`dashboard-long-printer-names-${locale}`)
      } finally {
        await app.close()
      }
    })
  }

  it("shows the Test button busy and the outcome on the card, in view when the page is scrolled", async () => {
    const many = Array.from({ length: 9 }, (_, index) => ({ ...PRINTER_B, name: `Q${index}`, displayName: `Queue ${index}` }))
    const app = await env.openDashboard({ get_configured_printers: { ok: many }, print_html_to_printers: { hold: true } })
    try {
      await app.openPrinters()
      const last = card(app, 'Q8')
      await last.scrollIntoViewIfNeeded()
      assert.ok(await app.page.evaluate(() => document.querySelector('.dashboard-content').scrollTop > 0))
      const test = last.getByTestId('printer-test')
      await test.click()
      await until(async () => (await app.waiting('print_html_to_printers')) === 1, { what: 'the print' })
      assert.equal(await test.isDisabled(), true)
      assert.equal(await test.getAttribute('aria-busy'), 'true')
      assert.ok((await test.getAttribute('class')).includes('is-loading'))
      // Only this card is busy.
      assert.equal(await card(app, 'Q0').getByTestId('printer-test').isEnabled(), true)
      await app.screenshot('dashboard-printer-test-busy')

      await app.release('print_html_to_printers', { error: 'Printer Q8 is stopped' })
      const result = last.getByTestId('printer-test-result')
      await result.waitFor()
      assert.equal((await result.innerText()).trim(), 'Print failed: Printer Q8 is stopped')
      assert.equal(await inViewport(result), true)
      assert.equal(await test.isEnabled(), true)
      await app.screenshot('dashboard-printer-test-result')
    } finally {
      await app.close()
    }
  })
})
