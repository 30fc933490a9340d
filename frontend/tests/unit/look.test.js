import { describe, expect, it } from 'vitest'
import { settle, setUp } from '../support/interface-state.js'

describe('look', () => {
  it('applies and remembers theme and language', () => {
    const env = setUp()
    env.look.apply()
    expect([...env.root.classes]).toEqual(['light'])
    expect(env.root.attributes).toEqual({ lang: 'en', dir: 'ltr' })
    env.look.toggleDarkMode()
    env.look.toggleLocale()
    expect(env.look).toMatchObject({ isDarkMode: true, currentLocale: 'ar' })
    expect([...env.root.classes]).toEqual(['dark'])
    expect(env.root.attributes).toEqual({ lang: 'ar', dir: 'rtl' })
    expect(env.store.entries()).toEqual({ darkMode: 'true', locale: 'ar' })
    expect(env.catalogue.global.t('auth.welcome')).toBe('مرحباً بعودتك')
    // And back again.
    env.look.toggleDarkMode()
    env.look.toggleLocale()
    expect([...env.root.classes]).toEqual(['light'])
    expect(env.root.attributes).toEqual({ lang: 'en', dir: 'ltr' })
    expect(env.store.entries()).toEqual({ darkMode: 'false', locale: 'en' })
    expect(env.catalogue.global.t('auth.welcome')).toBe('Welcome Back')
  })

  it('hands the desktop its texts in the current language at start and at every switch', async () => {
    const english = {
      notificationTitle: 'Korvu Print',
      notificationBody: 'App is now running in the system tray.',
      menuCut: 'Cut',
      menuCopy: 'Copy',
      menuPaste: 'Paste',
      menuSelectAll: 'Select all',
      trayOpen: 'Open App',
      traySettings: 'Settings',
      trayQuit: 'Quit',
      trayTooltipServing: 'Korvu Print: the bridge is serving on {address}',
      trayTooltipNotServing: 'Korvu Print: the bridge is not serving ({reason})',
    }
    const env = setUp()
    await settle()
    expect(env.desktopTexts).toEqual([english])
    env.look.toggleLocale()
    await settle()
    expect(env.desktopTexts).toHaveLength(2)
    const arabic = env.desktopTexts[1]
    expect(Object.keys(arabic).sort()).toEqual(Object.keys(english).sort())
    expect(arabic).toMatchObject({ menuCut: 'قص', menuSelectAll: 'تحديد الكل', trayOpen: 'فتح التطبيق' })
    expect(arabic.notificationBody).toBe('يعمل التطبيق الآن في علبة النظام.')
    // The placeholders stay for the desktop, isolated left to right.
    expect(arabic.trayTooltipServing).toBe('كورفو برنت: الجسر يعمل على \u2066{address}\u2069')
    expect(arabic.trayTooltipNotServing).toBe('كورفو برنت: الجسر لا يعمل (\u2066{reason}\u2069)')
    env.look.toggleLocale()
    await settle()
    expect(env.desktopTexts).toEqual([english, arabic, english])
  })

  it('starts in Arabic with Arabic desktop texts', async () => {
    const env = setUp({ locale: 'ar' })
    await settle()
    expect(env.desktopTexts.map((texts) => texts.trayQuit)).toEqual(['إنهاء'])
  })
})
