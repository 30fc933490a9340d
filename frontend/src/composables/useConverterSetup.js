import { computed, inject, reactive } from 'vue'
import { localeTag } from '../dashboard/display.js'
import { failureText } from './useMessage.js'

// The converter setup: the shell's initialize_korvu_app run, its progress
// from the "setup-progress" events and its outcome, and from that outcome the
// state of the printing service. One run at a time. A failed run shows
// "Setup failed" on the message line and keeps its reason in the log; the
// log's times are written in the interface's language (`look`).

export function emptySetupProgress() {
  return { isSetupRunning: false, currentStep: '', progress: 0, logs: [] }
}

// The printing service needs a converter, which only a setup run that
// succeeded vouches for: the service is active once the last finished run
// succeeded, and stays so while a new run goes on. `state` names what the
// overview says: operational, setting_up (no usable run yet, one is going),
// setup_failed (the last run failed) or not_set_up (no run has finished).
// `printable`: a test page may be asked for. Not while a first run goes on or
// after a failed one; but with no run at all (a Google sign-in runs none) the
// print itself finds out whether a converter is there, as it did before.
export function serviceStatusOf({ setupOutcome, setupProgress }) {
  if (setupOutcome === 'succeeded') return { active: true, state: 'operational', printable: true }
  if (setupProgress?.isSetupRunning) return { active: false, state: 'setting_up', printable: false }
  if (setupOutcome === 'failed') return { active: false, state: 'setup_failed', printable: false }
  return { active: false, state: 'not_set_up', printable: true }
}

// One "setup-progress" payload read as step, progress and message. The setup
// sends a bare text, which is both the step and the message.
export function readProgressPayload(payload) {
  if (typeof payload === 'string') return { step: payload, progress: 0, message: payload }
  const event = payload ?? {}
  const step = event.step || 'Processing...'
  return { step, progress: event.progress || 0, message: event.message || event.step }
}

export function createConverterSetup({ invoke, listen, now = () => new Date(), look, message }) {
  const setup = reactive({
    setupProgress: emptySetupProgress(),
    // '' until a setup run has finished, then 'succeeded' or 'failed'.
    setupOutcome: '',
    status: computed(() => serviceStatusOf(setup)),
    run,
  })

  let running = null

  function logTime() {
    return now().toLocaleTimeString(localeTag(look.currentLocale), {
      hour: '2-digit',
      minute: '2-digit',
      second: '2-digit',
    })
  }

  function recordProgress(payload) {
    const event = readProgressPayload(payload)
    const progress = setup.setupProgress
    progress.currentStep = event.step
    progress.progress = event.progress
    progress.logs.push({ timestamp: logTime(), message: event.message })
  }

  async function install() {
    const progress = setup.setupProgress
    progress.isSetupRunning = true
    progress.progress = 0
    progress.logs.splice(0)
    let unlisten = null
    try {
      unlisten = await listen('setup-progress', ({ payload }) => recordProgress(payload))
      await invoke('initialize_korvu_app')
      progress.progress = 100
      progress.currentStep = 'Ready'
      setup.setupOutcome = 'succeeded'
    } catch (failure) {
      // The reason stays in the activity log, marked as the run's failure.
      progress.logs.push({ timestamp: logTime(), message: failureText(failure), failed: true })
      setup.setupOutcome = 'failed'
      message.show('Setup failed', 'error')
    } finally {
      progress.isSetupRunning = false
      unlisten?.()
    }
  }

  // One installation at a time: a run asked for while one is going waits for
  // that one, whose outcome is what the screen then shows.
  function run() {
    if (!running) {
      running = install().finally(() => {
        running = null
      })
    }
    return running
  }

  return setup
}

export function useConverterSetup() {
  return inject('setup')
}
