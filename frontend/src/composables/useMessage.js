import { inject, reactive } from 'vue'

// The message line of both screens: one error or success text at a time,
// cleared MESSAGE_DURATION_MS after it was shown. Every timer clears whatever
// shows then, so an earlier one also takes a later message with it.

export const MESSAGE_DURATION_MS = 5000

// The text a failed step leaves: an error's message, or the text a command
// failed with.
export function failureText(failure) {
  if (typeof failure === 'string') return failure
  if (failure instanceof Error) return failure.message
  if (failure && typeof failure.message === 'string') return failure.message
  return String(failure)
}

export function createMessage() {
  const message = reactive({ error: '', success: '', show })

  // `kind` is 'error' or 'success'.
  function show(text, kind) {
    message.error = ''
    message.success = ''
    if (kind === 'error') message.error = text
    else message.success = text
    setTimeout(() => {
      message.error = ''
      message.success = ''
    }, MESSAGE_DURATION_MS)
  }

  return message
}

export function useMessage() {
  return inject('message')
}
