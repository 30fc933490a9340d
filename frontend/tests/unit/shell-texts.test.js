// The shell's and the core's English texts, shown in the interface's language
// through the table of their forms.
import { describe, expect, it } from 'vitest'
import { createCatalogue } from '../../src/i18n/index.js'
import { isolateValues, shellText } from '../../src/i18n/shellTexts.js'
import { setUp } from '../support/interface-state.js'

const FSI = '\u2068'
const PDI = '\u2069'
const iso = (value) => FSI + value + PDI

function render(text, language) {
  const { global } = createCatalogue(language)
  return shellText(text, (key, values) => global.t(key, values ?? {}), language)
}

const PREFIX = 'Invalid printer configuration: '
const AR_PREFIX = 'إعدادات الطابعة غير صالحة: '

// Each known form, and what Arabic shows for it.
const FORMS = [
  [PREFIX + 'width must be a number', AR_PREFIX + `يجب أن تكون قيمة ${iso('width')} رقمًا`],
  [PREFIX + 'height must be greater than 0', AR_PREFIX + `يجب أن تكون قيمة ${iso('height')} أكبر من صفر`],
  [PREFIX + 'margin_top cannot be negative', AR_PREFIX + `لا يمكن أن تكون قيمة ${iso('margin_top')} سالبة`],
  [PREFIX + 'zoom must be a finite number', AR_PREFIX + `يجب أن تكون قيمة ${iso('zoom')} رقمًا محدودًا`],
  [PREFIX + 'width must be at most 5080', AR_PREFIX + `يجب ألا تتجاوز قيمة ${iso('width')} ${iso('5080')}`],
  [
    PREFIX + 'margin_left and margin_right leave no printable width',
    AR_PREFIX + `لا يترك ${iso('margin_left')} و${iso('margin_right')} أي عرض قابل للطباعة`,
  ],
  [
    PREFIX + 'margin_top and margin_bottom leave no printable height',
    AR_PREFIX + `لا يترك ${iso('margin_top')} و${iso('margin_bottom')} أي ارتفاع قابل للطباعة`,
  ],
  [PREFIX + 'zoom must be between 0.1 and 5', AR_PREFIX + `يجب أن تكون قيمة ${iso('zoom')} بين ${iso('0.1')} و${iso('5')}`],
  [PREFIX + 'copies must be a positive integer', AR_PREFIX + `يجب أن تكون قيمة ${iso('copies')} عددًا صحيحًا موجبًا`],
  [PREFIX + 'copies must be between 1 and 100', AR_PREFIX + `يجب أن تكون قيمة ${iso('copies')} بين ${iso('1')} و${iso('100')}`],
  [
    PREFIX + 'orientation must be Portrait or Landscape',
    AR_PREFIX + `يجب أن تكون قيمة ${iso('orientation')} ${iso('Portrait')} أو ${iso('Landscape')}`,
  ],
  [PREFIX + 'printer name is required', AR_PREFIX + 'اسم الطابعة مطلوب'],
  // A rule of no known form keeps its words under the translated prefix.
  [PREFIX + 'paper must be blue', AR_PREFIX + iso('paper must be blue')],
  [
    'lpstat timed out after 15000 ms (KORVU_PRINT_SYSTEM_TIMEOUT_MS)',
    `لم يستجب نظام الطباعة خلال ${iso('15')} ثانية (${iso('KORVU_PRINT_SYSTEM_TIMEOUT_MS')})`,
    'the print system did not answer within 15 seconds (KORVU_PRINT_SYSTEM_TIMEOUT_MS)',
  ],
  [
    'wkhtmltopdf timed out after 120000 ms (KORVU_CONVERTER_TIMEOUT_MS)',
    `انتهت مهلة ${iso('wkhtmltopdf')} بعد ${iso('120000')} مللي ثانية (${iso('KORVU_CONVERTER_TIMEOUT_MS')})`,
  ],
  [
    'Failed to run lpstat: No such file or directory (os error 2)',
    `تعذّر تشغيل ${iso('lpstat')}: ${iso('No such file or directory (os error 2)')}`,
  ],
  [
    'Failed to read printer_configs.json: Permission denied (os error 13)',
    `تعذّرت قراءة ${iso('printer_configs.json')}: ${iso('Permission denied (os error 13)')}`,
  ],
  [
    'wkhtmltopdf binary not found at: /root/.local/share/korvu-zrb/dependencies/linux/wkhtmltopdf',
    `لم يُعثر على برنامج ${iso('wkhtmltopdf')} في: ${iso('/root/.local/share/korvu-zrb/dependencies/linux/wkhtmltopdf')}`,
  ],
  ['Timeout waiting for OAuth callback', 'انتهت مهلة انتظار ردّ تسجيل الدخول باستخدام جوجل'],
  [
    'Unable to save the sign-in: the folder /home/rana (2)/.config/korvu-zrb cannot be written (Read-only file system (os error 30))',
    `تعذّر حفظ تسجيل الدخول: لا يمكن الكتابة في المجلد ${iso('/home/rana (2)/.config/korvu-zrb')} ${iso('(Read-only file system (os error 30))')}`,
  ],
]

describe('shell texts by their form', () => {
  it.each(FORMS)('%s', (text, arabic, english = text) => {
    expect(render(text, 'en')).toBe(english)
    expect(render(text, 'ar')).toBe(arabic)
  })

  it.each([
    ['a text of no known form', 'lpstat: Scheduler is not running.'],
    ['a bare system error', 'Read-only file system (os error 30)'],
    ['a sentence already in Arabic', 'رفضت خدمة الحسابات تسجيل الدخول.'],
    ['the prefix inside another text', 'Print failed: Invalid printer configuration: x'],
  ])('%s stays as it is in both languages', (_, text) => {
    expect(render(text, 'en')).toBe(text)
    expect(render(text, 'ar')).toBe(text)
  })

  it('isolates values only in a right-to-left language', () => {
    expect(isolateValues({ margin: '-5', path: '/usr/bin/wkhtmltopdf' }, 'ar')).toEqual({
      margin: iso('-5'),
      path: iso('/usr/bin/wkhtmltopdf'),
    })
    expect(isolateValues({ margin: '-5' }, 'en')).toEqual({ margin: '-5' })
  })
})

describe("the flows' messages in the interface's language", () => {
  it.each([
    ['en', 'Enter email and password', 'Signed out'],
    ['ar', 'أدخل البريد الإلكتروني وكلمة المرور', 'تم تسجيل الخروج'],
  ])('%s', async (locale, missing, signedOut) => {
    const env = setUp({ locale })
    await env.signIn.loginWithPassword({ email: 'a@b.c', password: '' })
    expect(env.message.error).toBe(missing)
    await env.signIn.signOut()
    expect(env.message.success).toBe(signedOut)
  })

  it('a message on screen follows a switch of language', async () => {
    const env = setUp({ answers: { print_html_to_printers: () => Promise.reject('lp timed out after 15000 ms (KORVU_PRINT_SYSTEM_TIMEOUT_MS)') } })
    await env.testPrint.send({ name: 'Q-5', displayName: 'Front-5', options: {} })
    expect(env.message.error).toBe('Print failed: lp timed out after 15000 ms (KORVU_PRINT_SYSTEM_TIMEOUT_MS)')
    env.look.toggleLocale()
    expect(env.message.error).toBe(
      `فشلت الطباعة: ${iso(`انتهت مهلة ${iso('lp')} بعد ${iso('15000')} مللي ثانية (${iso('KORVU_PRINT_SYSTEM_TIMEOUT_MS')})`)}`,
    )
  })

  it('names the printer of a test print with its own direction in Arabic', async () => {
    const env = setUp({ locale: 'ar' })
    await env.testPrint.send({ name: 'Q', displayName: 'Front-5', options: {} })
    expect(env.message.success).toBe(`تم إرسال صفحة الاختبار إلى ${iso('Front-5')}!`)
  })

  it('a Google sign-in that times out says so in Arabic', async () => {
    const env = setUp({
      locale: 'ar',
      answers: { wait_for_oauth_callback: { success: false, code: null, error: 'Timeout waiting for OAuth callback' } },
    })
    await env.signIn.loginWithGoogle()
    expect(env.message.error).toBe('انتهت مهلة انتظار ردّ تسجيل الدخول باستخدام جوجل')
  })
})
