// Loaded on demand by the Google sign-in flow: asks the shell's address opener
// to open `path` (optionally with a named program).
export { open } from './index.js'
