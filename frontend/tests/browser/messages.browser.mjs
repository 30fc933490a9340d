// The interface's messages in the chosen language: the flows' own messages,
// tooltips and the shell's texts in Arabic (values keeping their direction),
// a refused save's error gone after a good save, a scheduler that does not
// answer told once, and the printing service after a Google sign-in. The
// built page in Chromium, the shell stood in; screenshots in English and
// Arabic.

import assert from 'node:assert/strict'
import { after, before, describe, it } from 'node:test'

import { drawnLeftToRight } from '../support/drawn-left-to-right.js'
import { USER, signedInShell, startEnvironment, until } from '../support/harness.js'

let env
before(async () => {
  env = await startEnvironment()
})
after(async () => {
  await env?.close()
})

const FSI = '\u2068'
const PDI = '\u2069'
const iso = (value) => FSI + value + PDI

const card = (app, name) => app.page.locator(`[data-testid="printer-card"][data-printer="${name}"]`)

// Whether the number field shows its value left to right: typed "-5" reads
// "-5", with the sign first on screen.
function fieldReadsLeftToRight(app, testId) {
  return app.page.getByTestId(testId).evaluate((input) => getComputedStyle(input).direction === 'ltr')
}

describe("the flows' own messages and tooltips", () => {
  const SAY = {
    en: {
      missing: 'Enter email and password',
      starting: 'Starting Google authentication...',
      timeout: 'Timeout waiting for OAuth callback',
      signedOut: 'Signed out',
      tooltips: ['Switch to Arabic', 'Switch to Dark', 'Minimize', 'Close'],
      stat: '24h',
    },
    ar: {
      missing: 'أدخل البريد الإلكتروني وكلمة المرور',
      starting: 'جارٍ بدء تسجيل الدخول باستخدام جوجل...',
      timeout: 'انتهت مهلة انتظار ردّ تسجيل الدخول باستخدام جوجل',
      signedOut: 'تم تسجيل الخروج',
      tooltips: ['التبديل إلى الإنجليزية', 'التبديل إلى الوضع الداكن', 'تصغير', 'إغلاق'],
      stat: '24 ساعة',
    },
  }
  for (const locale of ['en', 'ar']) {
    it(`speaks the interface's language on the sign-in screen (${locale})`, async () => {
      const say = SAY[locale]
      const app = await env.open({
        answers: {
          ...signedInShell(),
          wait_for_oauth_callback: { hold: true },
        },
        storage: { locale },
      })
      try {
        const { page } = app
        await page.getByTestId('auth-email').waitFor()
        const tooltips = []
        for (const id of ['titlebar-locale', 'titlebar-theme', 'titlebar-minimize', 'titlebar-close']) {
          tooltips.push(await page.getByTestId(id).getAttribute('title'))
        }
        assert.deepEqual(tooltips, say.tooltips)
        assert.ok((await page.locator('.stat-value').first().innerText()).includes(say.stat))

        await page.getByTestId('auth-email').fill('rana@example.test')
        await page.getByTestId('auth-sign-in').click()
        assert.equal(await app.message('error'), say.missing)
        await app.screenshot(`messages-sign-in-missing-${locale}`)

        await app.afterMessages()
        await page.getByTestId('auth-google').click()
        assert.equal(await app.message('success'), say.starting)
        await until(async () => (await app.waiting('wait_for_oauth_callback')) === 1, { what: 'the callback wait' })
        await app.afterMessages()
        await app.release('wait_for_oauth_callback', {
          ok: { success: false, code: null, error: 'Timeout waiting for OAuth callback' },
        })
        assert.equal(await app.message('error'), say.timeout)
        await app.screenshot(`messages-google-timeout-${locale}`)
      } finally {
        await app.close()
      }
    })
  }

  it('a message on screen follows a switch of language', async () => {
    const app = await env.openDashboard()
    try {
      await app.page.getByTestId('dashboard-logout').click()
      assert.equal(await app.message('success'), 'Signed out')
      await app.page.getByTestId('titlebar-locale').click()
      await until(async () => (await app.message('success')) === SAY.ar.signedOut, { what: 'the Arabic text' })
    } finally {
      await app.close()
    }
  })
})

describe("the settings dialog's refusals in the interface's language", () => {
  const REFUSAL = 'Invalid printer configuration: margin_top cannot be negative'
  const SHOWN = {
    en: `Unable to save printer settings: ${REFUSAL}`,
    ar: `تعذّر حفظ إعدادات الطابعة: ${iso(`إعدادات الطابعة غير صالحة: لا يمكن أن تكون قيمة ${iso('margin_top')} سالبة`)}`,
  }
  for (const locale of ['en', 'ar']) {
    it(`shows the refusal, keeps "-5" as typed, and clears the error after a good save (${locale})`, async () => {
      const app = await env.openDashboard(
        { save_printer_config: [{ error: REFUSAL }, { ok: [] }] },
        { locale },
      )
      try {
        const { page } = app
        await page.getByTestId('nav-printers').click()
        await card(app, 'B').getByTestId('printer-configure').click()
        await page.getByTestId('printer-settings-dialog').waitFor()
        await page.getByTestId('field-margin_top').fill('-5')
        await page.getByTestId('dialog-save').click()
        const inside = page.getByTestId('dialog-error')
        await inside.waitFor()
        assert.equal((await inside.innerText()).trim(), SHOWN[locale])
        assert.equal((await app.text('printers-error')).trim(), SHOWN[locale])
        // The number field and the key inside the Arabic sentence keep their direction.
        assert.equal(await fieldReadsLeftToRight(app, 'field-margin_top'), true)
        assert.equal(await app.page.evaluate(drawnLeftToRight, ['dialog-error', 'margin_top']), true)
        await page.getByTestId('field-margin_top').scrollIntoViewIfNeeded()
        await app.screenshot(`messages-dialog-refused-${locale}`)

        // A good save: "Printer settings saved." alone, the refusal gone.
        await page.getByTestId('field-margin_top').fill('5')
        await page.getByTestId('dialog-save').click()
        await page.getByTestId('printers-saved').waitFor()
        assert.equal(await page.getByTestId('printers-error').count(), 0)
        await app.screenshot(`messages-saved-after-refusal-${locale}`)
      } finally {
        await app.close()
      }
    })
  }

  it('a refusal goes when the dialog opens again', async () => {
    const app = await env.openDashboard({ save_printer_config: { error: REFUSAL } })
    try {
      const { page } = app
      await page.getByTestId('nav-printers').click()
      await card(app, 'B').getByTestId('printer-configure').click()
      await page.getByTestId('dialog-save').click()
      await page.getByTestId('printers-error').waitFor()
      await page.keyboard.press('Escape')
      await page.getByTestId('printer-settings-dialog').waitFor({ state: 'detached' })
      // Closed: the refusal still tells what happened; opened again: gone.
      assert.equal(await page.getByTestId('printers-error').count(), 1)
      await card(app, 'B').getByTestId('printer-configure').click()
      await page.getByTestId('printer-settings-dialog').waitFor()
      assert.equal(await page.getByTestId('printers-error').count(), 0)
      assert.equal(await page.getByTestId('dialog-error').count(), 0)
    } finally {
      await app.close()
    }
  })
})

describe('a path inside an Arabic message', () => {
  it('keeps its own direction', async () => {
    const path = '/root/.local/share/korvu-zrb/dependencies/linux/wkhtmltopdf'
    const app = await env.openDashboard(
      { print_html_to_printers: { error: `wkhtmltopdf binary not found at: ${path}` } },
      { locale: 'ar' },
    )
    try {
      await app.page.getByTestId('nav-printers').click()
      await card(app, 'B').getByTestId('printer-test').click()
      const result = card(app, 'B').getByTestId('printer-test-result')
      await result.waitFor()
      assert.equal(
        (await result.innerText()).trim(),
        `فشلت الطباعة: ${iso(`لم يُعثر على برنامج ${iso('wkhtmltopdf')} في: ${iso(path)}`)}`,
      )
      await app.screenshot('messages-path-in-arabic-ar')
      assert.equal(await app.page.evaluate(drawnLeftToRight, ['printer-test-result', path]), true)
      assert.equal(await app.page.evaluate(drawnLeftToRight, ['message-error', path]), true)
    } finally {
      await app.close()
    }
  })
})

describe('a scheduler that does not answer', () => {
  const TIMED_OUT = 'lpstat timed out after 15000 ms (KORVU_PRINT_SYSTEM_TIMEOUT_MS)'
  const SENTENCE = {
    en: 'Unable to load printers: the print system did not answer within 15 seconds (KORVU_PRINT_SYSTEM_TIMEOUT_MS)',
    ar: `تعذّر تحميل الطابعات: ${iso(`لم يستجب نظام الطباعة خلال ${iso('15')} ثانية (${iso('KORVU_PRINT_SYSTEM_TIMEOUT_MS')})`)}`,
  }
  const timesNamed = (text) => text.split('KORVU_PRINT_SYSTEM_TIMEOUT_MS').length - 1
  for (const locale of ['en', 'ar']) {
    it(`is told in one sentence, the reason once, from a fresh start and with a list shown (${locale})`, async () => {
      const app = await env.openDashboard(
        { get_configured_printers: [{ error: TIMED_OUT }, { ok: [] }, { error: TIMED_OUT }] },
        { locale },
      )
      try {
        const { page } = app
        const view = page.locator('.dashboard-content')
        await page.getByTestId('nav-printers').click()
        await page.getByTestId('printers-unreachable').waitFor()
        assert.equal((await app.text('printers-unreachable-reason')).trim(), SENTENCE[locale])
        assert.equal(await page.getByTestId('printers-error').count(), 0)
        assert.equal(timesNamed(await view.innerText()), 1)
        await app.screenshot(`messages-scheduler-hung-fresh-${locale}`)

        // A list shown (here an empty one stands for it), then the scheduler hangs.
        await page.getByTestId('printers-refresh').click()
        await page.getByTestId('printers-empty').waitFor()
        await app.setAnswer('get_configured_printers', { ok: [{ name: 'B', displayName: 'B', options: {} }] })
        await page.getByTestId('printers-refresh').click()
        await card(app, 'B').waitFor()
        await app.setAnswer('get_configured_printers', { error: TIMED_OUT })
        await page.getByTestId('printers-refresh').click()
        await page.getByTestId('printers-error').waitFor()
        assert.equal((await app.text('printers-error')).trim(), SENTENCE[locale])
        assert.equal(timesNamed(await view.innerText()), 1)
        await app.screenshot(`messages-scheduler-hung-listed-${locale}`)
      } finally {
        await app.close()
      }
    })
  }
})

describe('the printing service after a Google sign-in', () => {
  const STATES = [
    { name: 'the system converter', converter: '/usr/bin/wkhtmltopdf', en: 'Operational', ar: 'يعمل', hint: null },
    {
      name: 'no converter',
      converter: null,
      en: 'No converter',
      ar: 'لا يوجد محوّل',
      hint: { en: 'Install wkhtmltopdf, or choose Settings to set it up.', ar: 'ثبّت wkhtmltopdf أو اختر الإعدادات لإعداده.' },
    },
  ]
  for (const { name, converter, hint, ...shown } of STATES) {
    for (const locale of ['en', 'ar']) {
      it(`says whether printing can work, without a setup run: ${name} (${locale})`, async () => {
        const app = await env.open({
          answers: {
            ...signedInShell(),
            wait_for_oauth_callback: { ok: { success: true, code: 'code-1', error: null } },
            find_converter: { ok: converter },
          },
          login: [{ status: 200, body: { status: true, data: { access_token: 'google-token', user: USER } } }],
          storage: { locale },
        })
        try {
          await app.page.getByTestId('auth-google').click()
          const status = app.page.getByTestId('service-state')
          await status.waitFor()
          await until(async () => (await status.innerText()).trim() === shown[locale], { what: shown[locale] })
          assert.equal((await app.callsOf('initialize_korvu_app')).length, 0)
          assert.ok((await app.callsOf('find_converter')).length >= 1)
          const reason = app.page.getByTestId('service-reason')
          if (hint) assert.equal((await reason.innerText()).trim(), hint[locale])
          else assert.equal(await reason.count(), 0)
          assert.equal(await app.page.getByTestId('overview-print-test').isEnabled(), true)
          await app.screenshot(`messages-google-service-${converter ? 'converter' : 'none'}-${locale}`)
        } finally {
          await app.close()
        }
      })
    }
  }
})
