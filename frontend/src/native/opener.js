// Loaded on demand by the Google sign-in flow: asks the shell's address opener
// to open `path` (optionally with a named program).
import { open as openAddress } from './index.js'

export function open(path, withProgram) {
  return openAddress(path, withProgram)
}
