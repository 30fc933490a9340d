import { describe, expect, it } from 'vitest'
import { setUp } from '../support/interface-state.js'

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
})
