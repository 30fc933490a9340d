import { describe, expect, it } from 'vitest'
import { createCatalogue, messages, startLocale } from '../../src/i18n/index.js'

function flatten(tree, prefix = '') {
  return Object.entries(tree).flatMap(([key, value]) =>
    typeof value === 'object' ? flatten(value, `${prefix}${key}.`) : [[`${prefix}${key}`, value]],
  )
}

function storageWith(entries) {
  return { getItem: (key) => (key in entries ? entries[key] : null) }
}

function lookUp(language, key, named) {
  const { global } = createCatalogue(language)
  return named ? global.t(key, named) : global.t(key)
}

// The sentences of a failed sign-in, beyond the screens' 88 keys.
const SIGN_IN_FAILURE_KEYS = [
  'auth.errors.unreachable',
  'auth.errors.timed_out',
  'auth.errors.unreadable',
  'auth.errors.refused',
  'auth.errors.unconfirmed',
  'auth.errors.no_browser',
]

describe('message catalogue', () => {
  it('holds the same keys in English and Arabic, each with a text', () => {
    const english = flatten(messages.en)
    const arabic = flatten(messages.ar)
    // The screens' own 88 keys and the sign-in screen's "24h", beside the
    // blocks of the dashboard's state texts, of the sign-in's failure
    // sentences, of the tooltips, of the flows' messages, of the shell's
    // texts by their form and of the desktop's own texts.
    const BLOCKS = ['dashboard.states.', 'look.', 'flow.', 'shell.', 'desktop.']
    const blockTexts = english.filter(([key]) => BLOCKS.some((block) => key.startsWith(block)))
    expect(english.length - blockTexts.length).toBe(88 + 1 + SIGN_IN_FAILURE_KEYS.length)
    for (const block of BLOCKS) expect(blockTexts.some(([key]) => key.startsWith(block))).toBe(true)
    for (const key of SIGN_IN_FAILURE_KEYS) expect(english.map(([name]) => name)).toContain(key)
    expect(arabic.map(([key]) => key).sort()).toEqual(english.map(([key]) => key).sort())
    for (const [, text] of [...english, ...arabic]) {
      expect(typeof text).toBe('string')
      expect(text.length).toBeGreaterThan(0)
    }
  })

  // Texts as the interface shows them, including those with characters the
  // look-up could take for syntax.
  it.each([
    ['en', 'auth.welcome', 'Welcome Back'],
    ['ar', 'auth.welcome', 'مرحباً بعودتك'],
    ['en', 'auth.form.subtitle', 'Access your Korvu ZRB panel and manage your printing service.'],
    ['ar', 'auth.form.subtitle', 'ادخل إلى لوحة تحكم كورفو ZRB وأدر خدمة الطباعة الخاصة بك.'],
    ['en', 'dashboard.printers.layout_margins', 'LAYOUT & MARGINS'],
    ['en', 'dashboard.printers.scanning', 'Scanning for printers...'],
    ['ar', 'dashboard.printers.pos_80mm', 'طابعة فواتير 80 مم'],
    ['en', 'dashboard.bridge.success', 'Bridge enabled successfully! Please reload your browser.'],
    ['en', 'dashboard.page_title', 'Overview'],
    ['ar', 'dashboard.page_title', 'لوحة التحكم'],
    ['en', 'common.logout', 'Sign out'],
    ['ar', 'common.logout', 'تسجيل الخروج'],
    ['en', 'dashboard.setup_logs.downloading_wkhtml', 'Downloading wkhtmltopdf...'],
    ['ar', 'auth.fields.forgot', 'نسيت؟'],
    ['en', 'auth.errors.refused', 'The account service refused the sign-in.'],
    ['ar', 'auth.errors.refused', 'رفضت خدمة الحسابات تسجيل الدخول.'],
  ])('%s %s reads %j', (language, key, text) => {
    expect(lookUp(language, key)).toBe(text)
  })

  it('shows every text of both languages exactly as stored', () => {
    for (const language of ['en', 'ar']) {
      const { global } = createCatalogue(language)
      for (const [key, text] of flatten(messages[language])) {
        if (/\{\w+\}|\{'/.test(text)) continue  // texts with a named value or a literal brace
        expect(global.t(key), key).toBe(text)
      }
    }
  })

  it.each([
    ['a key of the current language', 'ar', 'dashboard.nav.printers', 'الطابعات'],
    ['a language without texts falls back to English', 'fr', 'dashboard.nav.printers', 'Printers'],
    ['a key neither language has shows itself', 'en', 'dashboard.extension.brave', 'dashboard.extension.brave'],
    ['the same in Arabic', 'ar', 'dashboard.extension.brave', 'dashboard.extension.brave'],
  ])('%s', (_, language, key, text) => {
    expect(lookUp(language, key)).toBe(text)
  })

  it.each([
    ['en', 'message_ready', 'Korvu Chrome extension is installed and ready.'],
    ['ar', 'message_ready', 'إضافة كورفو لمتصفح كروم مثبتة وجاهزة.'],
    [
      'en',
      'message_required',
      'Chrome extension not detected. Please install it to enable full printing functionality.',
    ],
  ])('%s %s fills in the browser named in the same language', (language, message, text) => {
    const { global } = createCatalogue(language)
    const browser = global.t('dashboard.extension.chrome')
    expect(global.t(`dashboard.extension.${message}`, { browser })).toBe(text)
  })

  it('switches every text when the language changes', () => {
    const catalogue = createCatalogue('en')
    expect(catalogue.global.t('auth.actions.sign_in')).toBe('Sign In')
    catalogue.global.locale.value = 'ar'
    expect(catalogue.global.t('auth.actions.sign_in')).toBe('تسجيل الدخول')
  })

  it.each([
    ['nothing stored', {}, 'en'],
    ['an empty text', { locale: '' }, 'en'],
    ['Arabic', { locale: 'ar' }, 'ar'],
    ['a language without texts, kept as stored', { locale: 'fr' }, 'fr'],
  ])('starts in the remembered language: %s', (_, entries, language) => {
    expect(startLocale(storageWith(entries))).toBe(language)
  })
})
