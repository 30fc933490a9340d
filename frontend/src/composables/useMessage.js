import { computed, inject, reactive } from 'vue'

// The message line of both screens: one error or success text at a time,
// cleared MESSAGE_DURATION_MS after it was shown. Every timer clears whatever
// shows then, so an earlier one also takes a later message with it. A text
// given as a function is asked again whenever what it reads changes (the
// interface's language), so a message on screen follows a switch.

export const MESSAGE_DURATION_MS = 5000

// The text a failed step leaves: an error's message, or the text a command
// failed with.
export function failureText(failure) {
  if (typeof failure === 'string') return failure
  if (failure instanceof Error) return failure.message
  if (failure && typeof failure.message === 'string') return failure.message
  return String(failure)
}

const textOf = (text) => (typeof text === 'function' ? text() : (text ?? ''))

export function createMessage() {
  const shown = reactive({ error: '', success: '' })
  const message = reactive({
    error: computed(() => textOf(shown.error)),
    success: computed(() => textOf(shown.success)),
    show,
  })

  // `kind` is 'error' or 'success'; `text` a text or a function giving it.
  function show(text, kind) {
    shown.error = ''
    shown.success = ''
    if (kind === 'error') shown.error = text
    else shown.success = text
    setTimeout(() => {
      shown.error = ''
      shown.success = ''
    }, MESSAGE_DURATION_MS)
  }

  return message
}

export function useMessage() {
  return inject('message')
}
