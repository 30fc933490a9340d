import { inject } from 'vue'
import { isolateValues, shellText } from '../i18n/shellTexts.js'
import { failureText } from './useMessage.js'

// The interface's texts in its current language (`look`), for the state's
// flows and the screens alike. Looked up each time they are shown, so a text
// on screen follows a change of language.
//   say(key, values)      a catalogue text; in Arabic each value keeps its own
//                         direction (shellTexts.js)
//   shell(text)           a text of the shell or the core through the table
//                         of their known forms
//   failure(key, reason)  a flow's sentence around a failure ("Unable to save
//                         printer settings: {reason}"), the failure shown as
//                         shell(...) gives it
export function createWords({ translate, look }) {
  const lookUp = (key, values) => translate(key, values ?? {})
  const words = {
    say: (key, values = {}) => lookUp(key, isolateValues(values, look.currentLocale)),
    shell: (text) => shellText(text, lookUp, look.currentLocale),
    failure: (key, reason) => words.say(key, { reason: words.shell(failureText(reason)) }),
  }
  return words
}

export function useWords() {
  return inject('words')
}
