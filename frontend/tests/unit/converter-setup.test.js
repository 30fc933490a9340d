import { describe, expect, it } from 'vitest'
import { readProgressPayload, serviceStatusOf } from '../../src/composables/useConverterSetup.js'
import { deferred, fail, setUp, settle } from '../support/interface-state.js'

describe('converter setup', () => {
  it.each([
    ['a bare text', 'Checking internet connection...', { step: 'Checking internet connection...', progress: 0, message: 'Checking internet connection...' }],
    ['step and progress', { step: 'Downloading', progress: 40 }, { step: 'Downloading', progress: 40, message: 'Downloading' }],
    ['all three', { step: 'Downloading', progress: 55, message: 'Downloading wkhtmltopdf...' }, { step: 'Downloading', progress: 55, message: 'Downloading wkhtmltopdf...' }],
    ['an empty step', { step: '', message: 'm' }, { step: 'Processing...', progress: 0, message: 'm' }],
    ['nothing', {}, { step: 'Processing...', progress: 0, message: undefined }],
  ])('reads %s', (_, payload, reading) => {
    expect(readProgressPayload(payload)).toEqual(reading)
  })

  it('records the events of a run and ends ready', async () => {
    const run = deferred()
    const env = setUp({ answers: { initialize_korvu_app: run.promise }, locale: 'en' })
    env.setup.setupProgress.logs.push({ timestamp: 'old', message: 'old run' })
    env.setup.setupProgress.currentStep = 'Ready'
    const finished = env.setup.run()
    await settle()
    expect(env.setup.setupProgress).toMatchObject({ isSetupRunning: true, progress: 0, currentStep: 'Ready', logs: [] })
    env.emit('setup-progress', 'Checking internet connection...')
    env.emit('setup-progress', { step: 'Downloading', progress: 40 })
    expect(env.setup.setupProgress.currentStep).toBe('Downloading')
    expect(env.setup.setupProgress.progress).toBe(40)
    expect(env.setup.setupProgress.logs.map((entry) => entry.message)).toEqual([
      'Checking internet connection...',
      'Downloading',
    ])
    expect(env.setup.setupProgress.logs[0].timestamp).toMatch(/^02:03:09\s?PM$/)
    run.resolve('done')
    await finished
    expect(env.setup.setupProgress).toMatchObject({ isSetupRunning: false, progress: 100, currentStep: 'Ready' })
    expect(env.unlistened).toEqual(['setup-progress'])
    expect(env.message.error).toBe('')
  })

  it('writes log times with Arabic-Indic digits in Arabic', async () => {
    const run = deferred()
    const env = setUp({ locale: 'ar', answers: { initialize_korvu_app: run.promise } })
    const finished = env.setup.run()
    await settle()
    env.emit('setup-progress', 'Validating resource availability...')
    run.resolve(null)
    await finished
    expect(env.setup.setupProgress.logs[0].timestamp).toMatch(/^[٠-٩]{2}:[٠-٩]{2}:[٠-٩]{2}/)
  })

  it('turns a failure into "Setup failed" and stops listening', async () => {
    const env = setUp({ answers: { initialize_korvu_app: fail('Failed to create deps dir: denied') } })
    await env.setup.run()
    expect(env.message.error).toBe('Setup failed')
    expect(env.setup.setupProgress.isSetupRunning).toBe(false)
    expect(env.unlistened).toEqual(['setup-progress'])
  })

  it.each([
    ['succeeds', (run) => run.resolve(null), { error: '', currentStep: 'Ready' }],
    ['fails', (run) => run.reject('No network'), { error: 'Setup failed', currentStep: '' }],
  ])('a second run while one runs waits for it and shares its outcome when it %s', async (_, end, outcome) => {
    const run = deferred()
    const env = setUp({ answers: { initialize_korvu_app: () => run.promise.catch((text) => fail(text)) } })
    const first = env.setup.run()
    await settle()
    const second = env.setup.run()
    await settle()
    expect(env.commands('initialize_korvu_app')).toHaveLength(1)
    expect(env.setup.setupProgress.isSetupRunning).toBe(true)
    let secondDone = false
    second.then(() => (secondDone = true))
    await settle()
    expect(secondDone).toBe(false)
    end(run)
    await Promise.all([first, second])
    expect(env.commands('initialize_korvu_app')).toHaveLength(1)
    expect(env.message.error).toBe(outcome.error)
    expect(env.setup.setupProgress.currentStep).toBe(outcome.currentStep)
    expect(env.setup.setupProgress.isSetupRunning).toBe(false)
    // Once it has ended, a new run installs again.
    await env.setup.run()
    expect(env.commands('initialize_korvu_app')).toHaveLength(2)
  })
})

describe('printing service state from the setup outcome and the converter found', () => {
  const running = { isSetupRunning: true }
  const idle = { isSetupRunning: false }
  const own = { path: '/home/u/.local/share/korvu-zrb/dependencies/linux/wkhtmltopdf' }
  const none = { path: null }
  it.each([
    ['no run, the shell not asked yet', '', idle, null, { active: false, state: 'checking', printable: true }],
    ['no run, a converter found', '', idle, own, { active: true, state: 'operational', printable: true }],
    ['no run, no converter anywhere', '', idle, none, { active: false, state: 'no_converter', printable: true }],
    ['the first run going', '', running, own, { active: false, state: 'setting_up', printable: false }],
    ['the last run failed, a converter found all the same', 'failed', idle, own, { active: false, state: 'setup_failed', printable: false }],
    ['a new run after a failure', 'failed', running, none, { active: false, state: 'setting_up', printable: false }],
    ['the last run succeeded', 'succeeded', idle, null, { active: true, state: 'operational', printable: true }],
    ['a new run after a success', 'succeeded', running, none, { active: true, state: 'operational', printable: true }],
  ])('%s', (_, setupOutcome, setupProgress, converter, status) => {
    expect(serviceStatusOf({ setupOutcome, setupProgress, converter })).toEqual(status)
  })

  // A Google sign-in runs no setup: the converter the shell finds decides.
  it.each([
    ['the system converter', '/usr/bin/wkhtmltopdf', 'operational'],
    ['none', null, 'no_converter'],
  ])('without a run, asks the shell: %s', async (_, answer, state) => {
    const env = setUp({ answers: { find_converter: answer } })
    expect(env.setup.status.state).toBe('checking')
    await env.setup.checkConverter()
    expect(env.commands('find_converter')).toEqual([{ command: 'find_converter' }])
    expect(env.setup.status.state).toBe(state)
  })

  it('keeps the last answer when the question fails, and asks again after a run', async () => {
    const answers = ['/usr/bin/wkhtmltopdf', fail('command find_converter not found'), null]
    const env = setUp({ answers: { find_converter: () => answers.shift() } })
    await env.setup.checkConverter()
    await env.setup.checkConverter()
    expect(env.setup.status.state).toBe('operational')
    // A failed run says so whatever the converter; the question after it is the third.
    env.setup.setupOutcome = 'failed'
    await env.setup.checkConverter()
    expect(env.setup.status.state).toBe('setup_failed')
    expect(env.setup.converter).toEqual({ path: null })
  })

  it('follows the runs: not operational until one succeeds, the failure and its reason kept', async () => {
    const answers = [fail('Failed to initialize dependencies: No internet connectivity detected'), null]
    const env = setUp({ answers: { initialize_korvu_app: () => answers.shift() } })
    expect(env.setup.status.active).toBe(false)
    const first = env.setup.run()
    expect(env.setup.status.state).toBe('setting_up')
    await first
    expect(env.setup.status).toEqual({ active: false, state: 'setup_failed', printable: false })
    expect(env.message.error).toBe('Setup failed')
    expect(env.setup.setupProgress.logs.at(-1)).toEqual({
      timestamp: expect.stringMatching(/^02:03:09\s?PM$/),
      message: 'Failed to initialize dependencies: No internet connectivity detected',
      failed: true,
    })
    await env.setup.run()
    expect(env.setup.status).toEqual({ active: true, state: 'operational', printable: true })
    expect(env.setup.setupProgress.logs.some((entry) => entry.failed)).toBe(false)
  })
})
