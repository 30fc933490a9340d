import { defineConfig } from 'vite'
import vue from '@vitejs/plugin-vue'

// The built page is embedded in the executable and served from the
// application's own scheme, so every asset path is absolute from "/". The
// window's web view is Qt 6.4's, a Chromium 102, which the script and the style
// sheet are lowered to.
export default defineConfig({
  plugins: [vue()],
  base: '/',
  define: {
    __VUE_OPTIONS_API__: 'true',
    __VUE_PROD_DEVTOOLS__: 'false',
    __VUE_PROD_HYDRATION_MISMATCH_DETAILS__: 'false',
    __VUE_I18N_FULL_INSTALL__: 'true',
    __VUE_I18N_LEGACY_API__: 'false',
    __INTLIFY_PROD_DEVTOOLS__: 'false',
  },
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    target: 'chrome102',
    cssTarget: 'chrome102',
  },
  test: {
    include: ['tests/unit/**/*.test.js'],
    environment: 'node',
    // The component library's modules import their style sheets.
    server: { deps: { inline: ['vuetify'] } },
  },
})
