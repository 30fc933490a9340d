import { inject, reactive } from 'vue'
import { MESSAGE_DURATION_MS } from './useMessage.js'

// The test page, sent to a named printer or to the default one. The outcome
// shows on the message line and also stays with its target (a printer's card,
// the open settings dialog) for as long as the message line shows it. Each
// print gets a number: only the newest print of a target reports there.

export const TEST_PRINT_HTML =
  '<h1>Korvu ZRB Test Print</h1><p>If you can see this, your printer is correctly configured!</p>'

// Test prints are told apart by their target: a named printer, or the
// default printer when none is given.
export function testPrintKey(printer) {
  return printer ? `printer:${printer.name}` : 'default'
}

export function createTestPrint({ invoke, message, words }) {
  const testPrint = reactive({
    // A print is being sent (the overview's button is busy meanwhile).
    printing: false,
    // testPrintKey -> { number, running, kind ('success' or 'error', '' while running), text }
    testPrints: {},
    of: (printer) => (printer ? testPrint.testPrints[testPrintKey(printer)] : undefined),
    send,
  })

  let lastNumber = 0

  function note(key, entry) {
    testPrint.testPrints[key] = entry
    if (entry.running) return
    setTimeout(() => {
      if (testPrint.testPrints[key]?.number === entry.number) delete testPrint.testPrints[key]
    }, MESSAGE_DURATION_MS)
  }

  async function send(printer) {
    const key = testPrintKey(printer)
    const number = ++lastNumber
    testPrint.printing = true
    note(key, { number, running: true, kind: '', text: '' })
    let kind, say
    try {
      await invoke('print_html_to_printers', {
        req: { html: TEST_PRINT_HTML, printer_type: 'pos', printers: printer ? [printer] : [] },
      })
      kind = 'success'
      say = printer
        ? () => words.say('flow.test_print_sent_to', { printer: printer.displayName })
        : () => words.say('flow.test_print_sent')
    } catch (failure) {
      kind = 'error'
      say = () => words.failure('flow.print_failed', failure)
    } finally {
      testPrint.printing = false
    }
    message.show(say, kind)
    if (testPrint.testPrints[key]?.number === number) {
      note(key, { number, running: false, kind, text: say() })
    }
  }

  return testPrint
}

export function useTestPrint() {
  return inject('testPrint')
}
