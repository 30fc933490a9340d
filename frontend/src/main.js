import './theme/compat.js'
import { createApp } from 'vue'
import '@fontsource/inter/latin-300.css'
import '@fontsource/inter/latin-400.css'
import '@fontsource/inter/latin-500.css'
import '@fontsource/inter/latin-600.css'
import '@fontsource/inter/latin-700.css'
import 'vuetify/styles/core'
import './theme/styles.css'
import { createComponentLibrary } from './theme/index.js'
import { createCatalogue, startLocale } from './i18n/index.js'
import { appSettings, invoke, listen, open, setDesktopTexts } from './native/index.js'
import { createInterfaceState } from './composables/index.js'
import App from './App.vue'

// Start-up: the component library with its icon set and palettes, the
// catalogue in the remembered language, and the interface's state by concern
// wired to the shell, the page storage and the network, all installed before
// the root mounts.
const library = createComponentLibrary()
const catalogue = createCatalogue(startLocale(globalThis.localStorage))
const state = createInterfaceState({
  invoke,
  listen,
  openAddress: open,
  fetch: (...request) => fetch(...request),
  storage: localStorage,
  settings: appSettings,
  getRandomValues: (bytes) => crypto.getRandomValues(bytes),
  locale: catalogue.global.locale.value,
  translate: (key, values) => catalogue.global.t(key, values ?? {}),
  setCatalogueLocale: (language) => {
    catalogue.global.locale.value = language
  },
  root: document.documentElement,
  setDesktopTexts,
})

const app = createApp(App).use(library).use(catalogue)
for (const [name, concern] of Object.entries(state)) app.provide(name, concern)
app.mount('#app')
