import { createI18n } from 'vue-i18n'
import { messages } from './messages.js'

export { messages }

// The language the interface starts in: the one remembered under `locale`,
// unless that is missing or empty.
export function startLocale(storage) {
  const stored = storage?.getItem('locale')
  return stored ? stored : 'en'
}

// One catalogue instance for the whole page. A key missing in the current
// language falls back to English, and one missing there too shows the key.
export function createCatalogue(locale) {
  return createI18n({
    legacy: false,
    globalInjection: true,
    locale,
    fallbackLocale: 'en',
    messages,
    missingWarn: false,
    fallbackWarn: false,
  })
}
