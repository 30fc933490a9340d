import { inject, reactive } from 'vue'
import { failureText } from './useMessage.js'

// The companion browser extension: whether it is installed in a browser (the
// shell's check_browser_extension), and the browser's store page opened where
// it is missing. Only with a signed-in user (`signedIn`). A failed check or
// store opening is kept as a status that says it failed; nothing is thrown.

export const DEFAULT_BROWSER = 'chrome'
export const STORE_BROWSERS = ['chrome', 'edge', 'firefox']

// The store page of `browser`; Chrome's for a browser without one of its own.
export function storePage(settings, browser) {
  const pages = settings.extensionStorePages ?? {}
  return STORE_BROWSERS.includes(browser) ? pages[browser] : pages.chrome
}

export function createExtensionCheck({ invoke, settings, signedIn, log = console }) {
  const extension = reactive({
    // The last check's answer, or its failure record; null before any.
    status: null,
    checking: false,
    lastBrowser: DEFAULT_BROWSER,
    openStoreIfMissing: (browser = DEFAULT_BROWSER) => check(browser, true),
    checkAgain: () => check(extension.lastBrowser, false),
    forget: () => {
      extension.status = null
    },
  })

  async function check(browser, openStore) {
    if (!signedIn()) return
    extension.checking = true
    extension.lastBrowser = browser
    try {
      const status = await invoke('check_browser_extension', { browser })
      extension.status = status
      log.log(`Checking extension for ${browser}. Installed: ${Boolean(status?.installed)}. OpenStore: ${openStore}`)
      if (openStore && !status?.installed) {
        await invoke('open_url_in_browser', { browser, url: storePage(settings, browser) })
      }
    } catch (failure) {
      extension.status = {
        installed: false,
        message: `Unable to check browser extension: ${failureText(failure)}`,
        install_url: '',
        install_supported: false,
      }
    } finally {
      extension.checking = false
    }
  }

  return extension
}

export function useExtensionCheck() {
  return inject('extension')
}
