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
import App from './App.vue'

// The bundle exports its command invoker for the modules it loads on demand.
export { invoke } from './native/index.js'

// Start-up: the component library with its icon set and palettes, then the
// catalogue in the remembered language, both installed before the root mounts.
const library = createComponentLibrary()
const catalogue = createCatalogue(startLocale(globalThis.localStorage))

createApp(App).use(library).use(catalogue).mount('#app')
