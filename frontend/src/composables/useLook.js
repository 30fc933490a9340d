import { inject, reactive } from 'vue'
import { readStoredJson } from './storedJson.js'

// The page's look: light or dark, English or Arabic (right to left). Both are
// remembered in the page storage ('darkMode' as JSON, 'locale' as the code)
// and shown on the document's root element (class dark/light, lang and dir).
// `locale` is the language the catalogue starts in; a switch also switches
// the catalogue through `setCatalogueLocale`. The desktop's own texts (its
// notification, edit menu and tray) follow the language: they are handed to
// `setDesktopTexts` at start and at every switch.
export function createLook({ storage, locale, root, setCatalogueLocale, translate, setDesktopTexts }) {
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
    handDesktopTexts()
  }

  // Outside the application's window there is no desktop to hand them to.
  function handDesktopTexts() {
    if (!setDesktopTexts) return
    const texts = Object.fromEntries(Object.entries(DESKTOP_TEXTS).map(([name, key]) => [name, translate(key)]))
    Promise.resolve()
      .then(() => setDesktopTexts(texts))
      .catch(() => {})
  }

  handDesktopTexts()
  return look
}

// The desktop's texts by the names it knows them under, with their keys.
const DESKTOP_TEXTS = {
  notificationTitle: 'desktop.notification_title',
  notificationBody: 'desktop.notification_body',
  menuCut: 'desktop.menu_cut',
  menuCopy: 'desktop.menu_copy',
  menuPaste: 'desktop.menu_paste',
  menuSelectAll: 'desktop.menu_select_all',
  trayOpen: 'desktop.tray_open',
  traySettings: 'desktop.tray_settings',
  trayQuit: 'desktop.tray_quit',
  trayTooltipServing: 'desktop.tray_tooltip_serving',
  trayTooltipNotServing: 'desktop.tray_tooltip_not_serving',
}

export function useLook() {
  return inject('look')
}
