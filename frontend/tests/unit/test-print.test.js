import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { testPrintKey } from '../../src/composables/useTestPrint.js'
import { deferred, fail, PRINTER, setUp } from '../support/interface-state.js'

describe('test print outcome by target', () => {
  beforeEach(() => vi.useFakeTimers())
  afterEach(() => vi.useRealTimers())

  it.each([
    ['the default printer', undefined, null, { kind: 'success', text: 'Test print sent!' }],
    ['a printer', PRINTER, null, { kind: 'success', text: 'Test print sent to Front Desk!' }],
    ['a printer that fails', PRINTER, 'Printer A is stopped', { kind: 'error', text: 'Print failed: Printer A is stopped' }],
  ])('notes the run on %s: busy, then its outcome for 5000 ms', async (_, printer, failure, outcome) => {
    const run = deferred()
    const env = setUp({ answers: { print_html_to_printers: run.promise } })
    const key = testPrintKey(printer)
    const printing = env.testPrint.send(printer)
    expect(env.testPrint.testPrints[key]).toMatchObject({ running: true, text: '' })
    if (failure) run.resolve(fail(failure))
    else run.resolve(null)
    await printing
    expect(env.testPrint.testPrints[key]).toMatchObject({ running: false, ...outcome })
    expect(Object.keys(env.testPrint.testPrints)).toEqual([key])
    vi.advanceTimersByTime(4999)
    expect(env.testPrint.testPrints[key]).toBeDefined()
    vi.advanceTimersByTime(1)
    expect(env.testPrint.testPrints[key]).toBeUndefined()
  })

  it('keeps the newest print of a target: an older one that ends later does not report there', async () => {
    const older = deferred()
    const newer = deferred()
    const answers = [older.promise, newer.promise]
    const env = setUp({ answers: { print_html_to_printers: () => answers.shift() } })
    const key = testPrintKey(PRINTER)
    const first = env.testPrint.send(PRINTER)
    const second = env.testPrint.send(PRINTER)
    newer.resolve(fail('Printer A is stopped'))
    await second
    older.resolve(null)
    await first
    expect(env.testPrint.testPrints[key]).toMatchObject({ running: false, kind: 'error', text: 'Print failed: Printer A is stopped' })
    // The message line still shows whichever ended last.
    expect(env.message.success).toBe('Test print sent to Front Desk!')
    expect(testPrintKey({ name: '' })).not.toBe(testPrintKey())
  })
})

describe('test page', () => {
  it.each([
    ['no printer', undefined, [], 'Test print sent!'],
    ['a printer', PRINTER, [PRINTER], 'Test print sent to Front Desk!'],
  ])('prints a test page on %s', async (_, printer, printers, shown) => {
    const env = setUp()
    await env.testPrint.send(printer)
    const [call] = env.commands('print_html_to_printers')
    expect(JSON.stringify(call.args)).toBe(
      JSON.stringify({
        req: {
          html: '<h1>Korvu ZRB Test Print</h1><p>If you can see this, your printer is correctly configured!</p>',
          printer_type: 'pos',
          printers,
        },
      }),
    )
    expect(env.message.success).toBe(shown)
    expect(env.printingWrites).toEqual([true, false])
  })

  it('shows a failed test print with its cause', async () => {
    const env = setUp({ answers: { print_html_to_printers: fail('No printers found') } })
    await env.testPrint.send()
    expect(env.message.error).toBe('Print failed: No printers found')
    expect(env.printingWrites).toEqual([true, false])
  })
})
