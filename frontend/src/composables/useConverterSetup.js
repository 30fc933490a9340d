import { computed, inject, reactive } from 'vue'
import { localeTag } from '../dashboard/display.js'
import { failureText } from './useMessage.js'

// The converter setup: the shell's initialize_korvu_app run, its progress
// from the "setup-progress" events and its outcome, and from that outcome and
// the converter the shell finds the state of the printing service. One run at
// a time. A failed run shows "Setup failed" on the message line and keeps its
// reason in the log; the log's times are written in the interface's language
// (`look`).

export function emptySetupProgress() {
  return { isSetupRunning: false, currentStep: '', progress: 0, logs: [] }
}

// The step a run that succeeded ends on; the overview shows it in the
// interface's language.
export const READY_STEP = 'Ready'

// Whether printing can work now. A run of this session speaks first: while
// one goes on the service is setting_up (unless an earlier run succeeded), and
// after a failed one setup_failed. Otherwise the converter found on the
// machine decides (the shell's find_converter: the program's own copy or the
// system's), whatever ran: operational with one, no_converter without, and
// checking until the shell has answered. `printable`: a test page may be asked
// for; not while a first run goes on or after a failed one.
export function serviceStatusOf({ setupOutcome, setupProgress, converter }) {
  if (setupOutcome === 'succeeded') return { active: true, state: 'operational', printable: true }
  if (setupProgress?.isSetupRunning) return { active: false, state: 'setting_up', printable: false }
  if (setupOutcome === 'failed') return { active: false, state: 'setup_failed', printable: false }
  if (converter === null || converter === undefined) return { active: false, state: 'checking', printable: true }
  if (converter.path) return { active: true, state: 'operational', printable: true }
  return { active: false, state: 'no_converter', printable: true }
}

// One "setup-progress" payload read as step, progress and message. The setup
// sends a bare text, which is both the step and the message.
export function readProgressPayload(payload) {
  if (typeof payload === 'string') return { step: payload, progress: 0, message: payload }
  const event = payload ?? {}
  const step = event.step || 'Processing...'
  return { step, progress: event.progress || 0, message: event.message || event.step }
}

export function createConverterSetup({ invoke, listen, now = () => new Date(), look, message, words, log = console }) {
  const setup = reactive({
    setupProgress: emptySetupProgress(),
    // '' until a setup run has finished, then 'succeeded' or 'failed'.
    setupOutcome: '',
    // The shell's last answer on the converter, { path } (null: none found);
    // null until it has answered.
    converter: null,
    status: computed(() => serviceStatusOf(setup)),
    run,
    checkConverter,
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
      progress.currentStep = READY_STEP
      setup.setupOutcome = 'succeeded'
    } catch (failure) {
      // The reason stays in the activity log, marked as the run's failure.
      progress.logs.push({ timestamp: logTime(), message: failureText(failure), failed: true })
      setup.setupOutcome = 'failed'
      message.show(() => words.say('dashboard.states.setup_failed'), 'error')
    } finally {
      progress.isSetupRunning = false
      unlisten?.()
    }
    await checkConverter()
  }

  // Asks the shell which converter a print would use now. A failed question
  // leaves the last answer as it was.
  async function checkConverter() {
    try {
      setup.converter = { path: (await invoke('find_converter')) ?? null }
    } catch (failure) {
      log.error('Unable to find the converter:', failure)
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
