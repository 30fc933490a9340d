// Language, theme and the look of every screen: Arabic right to left, dark
// mode, no raw catalogue key and nothing wider than the 1000x700 window, and a
// screenshot of each screen in both languages and both themes.

import assert from 'node:assert/strict'
import { after, before, describe, it } from 'node:test'

import { USER, signedInShell, startEnvironment } from '../support/harness.js'

let env
before(async () => {
  env = await startEnvironment()
})
after(async () => {
  await env?.close()
})

// Visible texts that look like catalogue keys, and visible elements that reach
// beyond the window's sides.
async function faults(page) {
  return page.evaluate(() => {
    const keys = []
    const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT)
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      const text = node.textContent.trim()
      if (/^(auth|dashboard|common)\.[a-z0-9_.]+$/.test(text)) keys.push(text)
    }
    const wide = []
    for (const element of document.body.querySelectorAll('*')) {
      const box = element.getBoundingClientRect()
      if (box.width === 0 || box.height === 0) continue
      const style = getComputedStyle(element)
      if (style.visibility === 'hidden' || style.position === 'fixed') continue
      if (box.left < -1 || box.right > window.innerWidth + 1) {
        wide.push(
          `${element.tagName.toLowerCase()}.${[...element.classList].join('.')} ${Math.round(box.left)}..${Math.round(box.right)}`,
        )
      }
    }
    return { keys, wide, scrollWidth: document.documentElement.scrollWidth }
  })
}

async function expectClean(page, screen) {
  const found = await faults(page)
  assert.deepEqual(found.keys, [], `${screen}: raw keys`)
  assert.deepEqual(found.wide, [], `${screen}: outside the window`)
  assert.ok(found.scrollWidth <= 1000, `${screen}: page is ${found.scrollWidth} px wide`)
}

describe('language and theme', () => {
  it('switches to Arabic right to left and back, and remembers it', async () => {
    const app = await env.open({ answers: signedInShell() })
    try {
      const { page } = app
      await page.getByTestId('titlebar-locale').click()
      await page.waitForFunction(() => document.documentElement.dir === 'rtl')
      assert.equal(await page.evaluate(() => document.documentElement.lang), 'ar')
      assert.ok(await page.locator('.app-layout.rtl').count())
      const text = await page.locator('body').innerText()
      for (const shown of ['مرحباً بعودتك', 'تسجيل الدخول إلى حسابك', 'المتابعة باستخدام جوجل']) {
        assert.ok(text.includes(shown), `"${shown}" missing`)
      }
      assert.equal((await app.text('auth-sign-in')).trim(), 'تسجيل الدخول')
      assert.equal((await app.storage()).locale, 'ar')
      // The form's fields run right to left.
      const field = await page
        .getByTestId('auth-email')
        .evaluate((input) => getComputedStyle(input).direction)
      assert.equal(field, 'rtl')

      await app.restart()
      assert.equal(await page.evaluate(() => document.documentElement.dir), 'rtl')
      await page.getByTestId('titlebar-locale').click()
      await page.waitForFunction(() => document.documentElement.dir === 'ltr')
      assert.equal((await app.text('auth-sign-in')).trim(), 'Sign In')
      assert.equal((await app.storage()).locale, 'en')
      assert.deepEqual(await app.commands(), [])
    } finally {
      await app.close()
    }
  })

  it('shows the English texts for a stored language without texts, keeping its code', async () => {
    const app = await env.open({ answers: signedInShell(), storage: { locale: 'fr' } })
    try {
      await app.page.getByTestId('auth-email').waitFor()
      assert.equal(await app.page.evaluate(() => document.documentElement.lang), 'fr')
      assert.equal((await app.text('auth-sign-in')).trim(), 'Sign In')
      await expectClean(app.page, 'sign-in in fr')
    } finally {
      await app.close()
    }
  })

  it('switches to dark and back, with the dark theme values, and remembers it', async () => {
    const app = await env.open({ answers: signedInShell() })
    try {
      const { page } = app
      const look = () =>
        page.evaluate(() => ({
          classes: [...document.documentElement.classList],
          card: getComputedStyle(document.documentElement).getPropertyValue('--bg-card').trim(),
          layout: [...document.querySelector('.app-layout').classList],
        }))
      assert.equal((await look()).card, '#ffffff')
      await page.getByTestId('titlebar-theme').click()
      await page.waitForFunction(() => document.documentElement.classList.contains('dark'))
      const dark = await look()
      assert.ok(!dark.classes.includes('light'), dark.classes.join(' '))
      assert.ok(dark.layout.includes('dark'))
      assert.equal(dark.card, '#132032')
      assert.equal((await app.storage()).darkMode, 'true')

      await app.restart()
      assert.ok((await look()).classes.includes('dark'))
      await page.getByTestId('titlebar-theme').click()
      await page.waitForFunction(() => document.documentElement.classList.contains('light'))
      assert.equal((await app.storage()).darkMode, 'false')
    } finally {
      await app.close()
    }
  })

  it('shows the dashboard in Arabic with Arabic texts and digits', async () => {
    const app = await env.open({
      answers: signedInShell(),
      storage: { korvuUser: JSON.stringify(USER), locale: 'ar' },
    })
    try {
      const { page } = app
      await page.getByTestId('nav-dashboard').waitFor()
      const text = await page.locator('body').innerText()
      for (const shown of [
        'لوحة التحكم',
        'الرئيسية',
        'الطابعات',
        'وضع الحساب',
        'التبعيات مثبتة بالفعل وتم التحقق منها.',
      ]) {
        assert.ok(text.includes(shown), `"${shown}" missing`)
      }
      // The setup's 100 per cent in Arabic-Indic digits with the Arabic sign.
      assert.ok((await app.text('setup-card')).includes('١٠٠٪'), await app.text('setup-card'))
      assert.equal((await app.text('dashboard-locale')).trim(), 'EN')
      await page.getByTestId('dashboard-locale').click()
      await page.waitForFunction(() => document.documentElement.dir === 'ltr')
      assert.ok((await page.locator('body').innerText()).includes('Overview'))
    } finally {
      await app.close()
    }
  })
})

// Every screen in both languages and both themes, kept as screenshots.
for (const locale of ['en', 'ar']) {
  for (const theme of ['light', 'dark']) {
    describe(`screens in ${locale}, ${theme}`, () => {
      const storage = { locale, darkMode: theme === 'dark' ? 'true' : 'false' }
      const suffix = `${locale}-${theme}`

      it('sign-in', async () => {
        const app = await env.open({ answers: signedInShell(), storage })
        try {
          await app.page.getByTestId('auth-email').waitFor()
          await expectClean(app.page, 'sign-in')
          await app.screenshot(`sign-in-${suffix}`)
        } finally {
          await app.close()
        }
      })

      it('dashboard views and the settings dialog', async () => {
        const missing = {
          installed: false,
          browser_name: 'chrome',
          extension_id: 'kdnahcfpjemobglikfpadmhcgjneobli',
          install_url: '',
          detected_path: null,
          install_supported: true,
          message: 'Extension not found',
        }
        const app = await env.open({
          answers: { ...signedInShell(), check_browser_extension: { ok: missing } },
          storage: { ...storage, korvuUser: JSON.stringify(USER) },
        })
        try {
          const { page } = app
          await page.getByTestId('setup-card').waitFor()
          await page.getByTestId('extension-banner').waitFor()
          await expectClean(page, 'overview')
          await app.screenshot(`dashboard-overview-${suffix}`)

          await page.getByTestId('nav-health').click()
          await page.getByTestId('bridge-result').waitFor()
          await expectClean(page, 'health')
          await app.screenshot(`dashboard-health-${suffix}`)

          await page.getByTestId('nav-printers').click()
          await page.locator('[data-testid="printer-card"]').first().waitFor()
          await expectClean(page, 'printers')
          await app.screenshot(`dashboard-printers-${suffix}`)

          await page
            .locator('[data-testid="printer-card"][data-printer="A"]')
            .getByTestId('printer-configure')
            .click()
          await page.getByTestId('printer-settings-dialog').waitFor()
          await expectClean(page, 'settings dialog')
          await app.screenshot(`settings-dialog-${suffix}`)
          assert.deepEqual(app.blocked, [])
        } finally {
          await app.close()
        }
      })
    })
  }
}
