import { describe, expect, it } from 'vitest'
import { createCatalogue } from '../../src/i18n/index.js'
import { recentActivity, translateSetupLog } from '../../src/dashboard/setupLog.js'
import {
  avatarLetter,
  bannerBrowser,
  clockTexts,
  displayUserName,
  localeTag,
  progressText,
} from '../../src/dashboard/display.js'

// The page's own catalogue, so the texts are the ones the screen shows.
function lookUp(locale) {
  return createCatalogue(locale).global.t
}

describe('translateSetupLog', () => {
  it.each([
    ['en', 'Downloading wkhtmltopdf...', 'Downloading wkhtmltopdf...'],
    ['ar', 'Downloading wkhtmltopdf...', 'جاري تحميل wkhtmltopdf...'],
    ['ar', '📡 Checking internet connection...', 'التحقق من الاتصال بالإنترنت...'],
    ['ar', 'Validating resource availability...', 'التحقق من توفر الموارد...'],
    ['en', 'Dependencies already installed', 'Dependencies already installed and validated.'],
    ['ar', 'Downloading SumatraPDF (12 MB)', 'جاري تحميل SumatraPDF...'],
    ['ar', '✅ Installation complete!', 'اكتمل التثبيت وتم التحقق منه.'],
    // The system converter's path stays as it came.
    ["en", "Using the system's wkhtmltopdf: /usr/bin/wkhtmltopdf", "Using the system's wkhtmltopdf: /usr/bin/wkhtmltopdf"],
    ['ar', "Using the system's wkhtmltopdf: /opt/tools/wkhtmltopdf", 'استخدام wkhtmltopdf الموجود في النظام: /opt/tools/wkhtmltopdf'],
    // Two rows match: the earlier one wins.
    ['en', 'Downloading wkhtmltopdf... Installation complete', 'Downloading wkhtmltopdf...'],
    ['ar', 'Installation complete. Checking internet connection...', 'التحقق من الاتصال بالإنترنت...'],
    // No row matches: unchanged.
    // A progress event without a step.
    ['en', 'Processing...', 'Processing...'],
    ['ar', 'Processing...', 'جارٍ المعالجة...'],
    ['ar', 'Something else happened', 'Something else happened'],
    ['en', 'downloading wkhtmltopdf', 'downloading wkhtmltopdf'],
    ['en', '', ''],
    ['en', undefined, ''],
  ])('%s: %j', (locale, message, expected) => {
    expect(translateSetupLog(message, lookUp(locale))).toBe(expected)
  })
})

describe('recentActivity', () => {
  const entry = (n) => ({ timestamp: `10:00:0${n}`, message: `step ${n}` })
  it.each([
    [[], []],
    [[1], [1]],
    [[1, 2, 3], [1, 2, 3]],
    [[1, 2, 3, 4, 5], [3, 4, 5]],
  ])('%j -> %j', (numbers, expected) => {
    expect(recentActivity(numbers.map(entry))).toEqual(expected.map(entry))
  })
})

describe('user name and avatar letter', () => {
  it.each([
    [{ name: 'sara ali', email: 's@example.com' }, 'sara ali', 'S'],
    [{ name: '', email: 'omar@example.com' }, 'omar@example.com', 'O'],
    [{ email: 'lina@example.com' }, 'lina@example.com', 'L'],
    [{ name: '', email: '' }, 'User', 'U'],
    [{}, 'User', 'U'],
    [null, 'User', 'U'],
    [undefined, 'User', 'U'],
    [{ name: 'ماجد' }, 'ماجد', 'م'],
  ])('%j', (user, name, letter) => {
    expect(displayUserName(user)).toBe(name)
    expect(avatarLetter(user)).toBe(letter)
  })

  // Without a name and an e-mail address the interface's own word names the user.
  it.each([
    ['en', { name: '', email: '' }, 'User', 'U'],
    ['ar', null, 'مستخدم', 'م'],
    ['ar', { email: 'nadia@example.com' }, 'nadia@example.com', 'N'],
  ])('%s: %j', (locale, user, name, letter) => {
    const word = lookUp(locale)('dashboard.states.unnamed_user')
    expect(displayUserName(user, word)).toBe(name)
    expect(avatarLetter(user, word)).toBe(letter)
  })
})

describe('locale-bound texts', () => {
  it.each([
    ['en', 'en'],
    ['ar', 'ar-u-nu-arab'],
  ])('localeTag(%s)', (locale, tag) => {
    expect(localeTag(locale)).toBe(tag)
  })

  it.each([
    [40, 'en', '40%'],
    [100, 'en', '100%'],
    [40, 'ar', '٤٠٪'],
    [100, 'ar', '١٠٠٪'],
  ])('progressText(%s, %s)', (progress, locale, text) => {
    expect(progressText(progress, locale)).toBe(text)
  })

  it('writes the clock in Arabic-Indic digits for Arabic', () => {
    const now = new Date(2026, 11, 12, 9, 5, 0)
    const en = clockTexts(now, 'en')
    expect(en.time).toMatch(/09:05/)
    expect(en.date).toBe('Dec 12, 2026')
    const ar = clockTexts(now, 'ar')
    expect(ar.time).toMatch(/٠٩:٠٥/)
    expect(ar.date).toMatch(/٢٠٢٦/)
  })
})

describe('bannerBrowser', () => {
  it.each([
    [{ installed: true, browser_name: 'edge' }, 'chrome', 'edge'],
    [{ installed: false, message: 'Unable to check browser extension: x' }, 'firefox', 'firefox'],
  ])('%j, last %s', (status, last, expected) => {
    expect(bannerBrowser(status, last)).toBe(expected)
  })
})
