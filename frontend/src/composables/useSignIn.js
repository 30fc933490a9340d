import { inject, reactive } from 'vue'
import { readStoredJson } from './storedJson.js'
import { failureText } from './useMessage.js'

// Who is signed in and which screen shows: the password and Google sign-ins
// against the account service, the sign-out and the start with a remembered
// user. A sign-in hands the token to the shell's encrypted store and keeps
// only the user record in the page storage ('korvuUser'). Failures end on
// the message line as a sentence of the catalogue or the text of the step
// that failed (a shell's text through the table of its forms); nothing is
// thrown to the screens.

// Defaults of the two waits; the shell's settings (oauthCallbackWaitMs,
// signInTimeoutMs) replace them.
export const OAUTH_CALLBACK_TIMEOUT_MS = 60000
export const SIGN_IN_TIMEOUT_MS = 30000

// The account service's own words for a failure: its `message` text, or the
// `message` of the `errors` object inside it; nothing when it gives none.
export function serviceMessage(answer) {
  const message = answer?.message
  if (typeof message === 'string' && message) return message
  const inner = message?.errors?.message
  return typeof inner === 'string' && inner ? inner : null
}

// The account service's answer to a password sign-in: the data on success,
// else an Error carrying the text to show. Where the service reports a failure
// its own message is shown; an answer that claims success but carries no
// token (its message is then a success text such as "ok") is not.
export function judgePasswordAnswer(answer, translate) {
  if (answer?.status === true && answer?.data?.access_token) return answer.data
  if (!answer?.status) {
    throw new Error(serviceMessage(answer) ?? translate('auth.errors.refused'))
  }
  throw new Error(translate('auth.errors.unconfirmed'))
}

// The account service's answer to the Google code exchange: any status that is
// not false-like counts, and the token is not looked at.
export function judgeGoogleAnswer(answer, translate) {
  if (!answer?.status) throw new Error(serviceMessage(answer) ?? translate('auth.errors.refused'))
  return answer.data
}

// An unguessable value for the authorization request's `state`.
export function generateState(getRandomValues) {
  const bytes = getRandomValues(new Uint8Array(16))
  return Array.from(bytes, (byte) => byte.toString(16).padStart(2, '0')).join('')
}

export function authorizationAddress(settings, redirectUri, state) {
  const parameters = [
    ['client_id', settings.googleClientId ?? ''],
    ['redirect_uri', redirectUri],
    ['response_type', 'code'],
    ['scope', 'openid email profile'],
    ['access_type', 'offline'],
    ['state', state],
  ]
  const query = parameters
    .map(([key, value]) => `${key}=${encodeURIComponent(value)}`)
    .join('&')
  return `${settings.googleAuthEndpoint}?${query}`
}

export function signInAddress(settings) {
  return `${String(settings.accountServiceUrl ?? '').replace(/\/+$/, '')}/api/v1/login`
}

// Sends a sign-in request to the account service and reads its answer as
// JSON. The whole exchange, body included, is given up after the sign-in
// time-out. Failures are Errors whose message is a sentence of the catalogue.
async function requestSignIn({ fetch, settings, translate }, body) {
  const abort = new AbortController()
  const timer = setTimeout(() => abort.abort(), settings.signInTimeoutMs ?? SIGN_IN_TIMEOUT_MS)
  let text
  try {
    const response = await fetch(signInAddress(settings), {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', Accept: 'application/json' },
      body: JSON.stringify(body),
      signal: abort.signal,
    })
    text = await response.text()
  } catch {
    const why = abort.signal.aborted ? 'auth.errors.timed_out' : 'auth.errors.unreachable'
    throw new Error(translate(why))
  } finally {
    clearTimeout(timer)
  }
  try {
    return JSON.parse(text)
  } catch {
    throw new Error(translate('auth.errors.unreadable'))
  }
}

// Wraps `run` so that one call runs at a time: a call while one is going
// starts nothing and is answered with the going one's promise. `busy` is told
// when a run begins (true) and when it has ended (false).
export function oneAtATime(run, busy = () => {}) {
  let going = null
  return (...args) => {
    if (!going) {
      busy(true)
      going = run(...args).finally(() => {
        busy(false)
        going = null
      })
    }
    return going
  }
}

// `setup` and `extension` are the converter setup and the extension check a
// password sign-in and a remembered user start; `message` the message line.
export function createSignIn(outside) {
  const { invoke, openAddress, storage, settings, getRandomValues, translate, log = console } = outside
  const { message, setup, extension, words } = outside

  const signIn = reactive({
    user: readStoredJson(storage, 'korvuUser') ?? null,
    // 'auth' (the sign-in screen) or 'dashboard'
    view: 'auth',
    // A password sign-in runs.
    loading: false,
    // A Google sign-in waits for the browser.
    googleLoading: false,
    // One sign-in of each kind at a time: a second Enter or click while one
    // runs starts nothing.
    loginWithPassword: oneAtATime(signInWithPassword),
    loginWithGoogle: oneAtATime(signInWithGoogle, (busy) => {
      signIn.googleLoading = busy
    }),
    exchangeGoogleCode,
    resetPassword: () => message.show(() => words.say('auth.messages.password_reset_sent'), 'success'),
    signOut,
    restoreSession,
  })

  // The sign-in token stays with the shell's encrypted store; the page keeps
  // only the user record.
  async function keepSignIn(data) {
    await invoke('store_auth_data', { laravelToken: data?.access_token })
    storage.setItem('korvuUser', String(JSON.stringify(data?.user)))
  }

  async function signInWithPassword({ email, password }) {
    if (!email || !password) {
      message.show(() => words.say('flow.enter_email_password'), 'error')
      return
    }
    signIn.loading = true
    try {
      const answer = await requestSignIn(outside, { auth: 'Token', email, password })
      const data = judgePasswordAnswer(answer, translate)
      await keepSignIn(data)
      signIn.user = data.user ?? null
      setup.run()
      signIn.view = 'dashboard'
      await extension.openStoreIfMissing()
      message.show(() => words.say('flow.signed_in'), 'success')
    } catch (failure) {
      message.show(() => words.shell(failureText(failure)), 'error')
    } finally {
      signIn.loading = false
    }
  }

  async function exchangeGoogleCode(code, redirectUri) {
    const answer = await requestSignIn(outside, {
      auth: 'Google',
      google_code: code,
      google_redirect_uri: redirectUri,
    })
    const data = judgeGoogleAnswer(answer, translate)
    await keepSignIn(data)
    return data
  }

  // The user's browser opens the authorization page; the wait for its
  // redirect is bounded by the shell's callback wait.
  async function signInWithGoogle() {
    message.show(() => words.say('flow.google_starting'), 'success')
    try {
      const oauthState = generateState(getRandomValues)
      const server = await invoke('start_oauth_server', { state: oauthState })
      if (server?.success !== true) throw new Error(translate('flow.oauth_server_failed'))
      const redirectUri = `http://127.0.0.1:${server.port}/auth`
      try {
        await openAddress(authorizationAddress(settings, redirectUri, oauthState))
      } catch {
        throw new Error(translate('auth.errors.no_browser'))
      }
      const result = await invoke('wait_for_oauth_callback', {
        timeout: settings.oauthCallbackWaitMs ?? OAUTH_CALLBACK_TIMEOUT_MS,
      })
      if (result?.success !== true) {
        throw new Error(result?.error || translate('auth.messages.auth_failed'))
      }
      const data = await exchangeGoogleCode(result.code, redirectUri)
      signIn.user = data?.user ?? null
      signIn.view = 'dashboard'
      message.show(() => words.say('auth.messages.google_success'), 'success')
    } catch (failure) {
      message.show(() => words.shell(failureText(failure)), 'error')
    }
  }

  // The shell forgets the token; a failure to do so is only logged, the page
  // signs out all the same and forgets everything it stored.
  async function signOut() {
    try {
      await invoke('logout_auth_data')
    } catch (failure) {
      log.error('Failed to clear native auth data:', failure)
    }
    signIn.user = null
    extension.forget()
    storage.clear()
    signIn.view = 'auth'
    message.show(() => words.say('flow.signed_out'), 'success')
  }

  // A start with a remembered user goes straight to the dashboard.
  async function restoreSession() {
    if (!signIn.user) return
    signIn.view = 'dashboard'
    setup.run()
    await extension.openStoreIfMissing()
  }

  return signIn
}

export function useSignIn() {
  return inject('signIn')
}
