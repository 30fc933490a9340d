import { inject, reactive } from 'vue'
import { readStoredJson } from './storedJson.js'

// The page's look: light or dark, English or Arabic (right to left). Both are
// remembered in the page storage ('darkMode' as JSON, 'locale' as the code)
// and shown on the document's root element (class dark/light, lang and dir).
// `locale` is the language the catalogue starts in; a switch also switches
// the catalogue through `setCatalogueLocale`.
export function createLook({ storage, locale, root, setCatalogueLocale }) {
  const look = reactive({
    isDarkMode: Boolean(readStoredJson(storage, 'darkMode')),
    currentLocale: locale,
    apply,
    toggleDarkMode,
    toggleLocale,
  })

  // Puts both on the root element; the page calls it once it is mounted.
  function apply() {
    root.classList.toggle('dark', look.isDarkMode)
    root.classList.toggle('light', !look.isDarkMode)
    root.setAttribute('lang', look.currentLocale)
    root.setAttribute('dir', look.currentLocale === 'ar' ? 'rtl' : 'ltr')
  }

  function toggleDarkMode() {
    look.isDarkMode = !look.isDarkMode
    storage.setItem('darkMode', JSON.stringify(look.isDarkMode))
    apply()
  }

  function toggleLocale() {
    look.currentLocale = look.currentLocale === 'ar' ? 'en' : 'ar'
    setCatalogueLocale(look.currentLocale)
    storage.setItem('locale', look.currentLocale)
    apply()
  }

  return look
}

export function useLook() {
  return inject('look')
}
