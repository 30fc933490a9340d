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

describe('printing service state from the setup outcome', () => {
  const running = { isSetupRunning: true }
  const idle = { isSetupRunning: false }
  it.each([
    ['no run yet', '', idle, { active: false, state: 'not_set_up', printable: true }],
    ['the first run going', '', running, { active: false, state: 'setting_up', printable: false }],
    ['the last run failed', 'failed', idle, { active: false, state: 'setup_failed', printable: false }],
    ['a new run after a failure', 'failed', running, { active: false, state: 'setting_up', printable: false }],
    ['the last run succeeded', 'succeeded', idle, { active: true, state: 'operational', printable: true }],
    ['a new run after a success', 'succeeded', running, { active: true, state: 'operational', printable: true }],
  ])('%s', (_, setupOutcome, setupProgress, status) => {
    expect(serviceStatusOf({ setupOutcome, setupProgress })).toEqual(status)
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
