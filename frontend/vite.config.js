import { defineConfig } from 'vite'
import vue from '@vitejs/plugin-vue'

// The built page is embedded in the executable and served from the
// application's own scheme, so every asset path is absolute from "/".
export default defineConfig({
  plugins: [vue()],
  base: '/',
  build: {
    outDir: 'dist',
    emptyOutDir: true,
  },
})
