// Small derived values of the dashboard's header, cards and banner.

// `fallback` names a user without a name and an e-mail address, in the
// interface's language.
export function displayUserName(user, fallback = 'User') {
  return user?.name || user?.email || fallback
}

export function avatarLetter(user, fallback) {
  const [first = ''] = displayUserName(user, fallback)
  return first.toUpperCase()
}

// Times, dates and numbers are written for this tag: Arabic with
// Arabic-Indic digits, otherwise the language code itself.
export function localeTag(locale) {
  return locale === 'ar' ? 'ar-u-nu-arab' : locale
}

export function clockTexts(now, locale) {
  const tag = localeTag(locale)
  return {
    time: now.toLocaleTimeString(tag, { hour: '2-digit', minute: '2-digit' }),
    date: now.toLocaleDateString(tag, { month: 'short', day: 'numeric', year: 'numeric' }),
  }
}

export function progressText(progress, locale) {
  const number = new Intl.NumberFormat(localeTag(locale)).format(progress)
  return number + (locale === 'ar' ? '٪' : '%')
}

// The store buttons of the extension banner, in their order.
export const EXTENSION_BROWSERS = [
  { key: 'chrome', icon: 'mdi-google-chrome' },
  { key: 'firefox', icon: 'mdi-firefox' },
  { key: 'edge', icon: 'mdi-edge' },
]

// The browser the banner names: the checked one, or for a failure record
// (which names none) the browser of the last check.
export function bannerBrowser(status, lastBrowser) {
  return status?.browser_name || lastBrowser
}

// The overview's words for the printing service, by the state of its
// converter setup and the converter found (serviceStatusOf).
export const SERVICE_STATE_KEYS = {
  operational: 'dashboard.status.operational',
  setting_up: 'dashboard.states.setting_up',
  setup_failed: 'dashboard.states.setup_failed',
  checking: 'dashboard.states.checking',
  no_converter: 'dashboard.states.no_converter',
}
