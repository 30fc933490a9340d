import { describe, expect, it } from 'vitest'
import {
  applyTemplate,
  defaultOptions,
  nextPrintersFailure,
  normalizePrinter,
  printerHoverText,
  stringifyOptions,
  QUICK_TEMPLATES,
} from '../../src/dashboard/printers.js'

const DEFAULTS = {
  width: '80',
  height: '297',
  zoom: '1',
  margin_top: '0',
  margin_bottom: '0',
  margin_left: '0',
  margin_right: '0',
  orientation: 'Portrait',
  copies: '1',
}

describe('normalizePrinter', () => {
  it.each([
    [
      'saved options without copies take "1"',
      { name: 'q', displayName: 'Q', options: { width: '58', height: '200', zoom: '1.5' } },
      { displayName: 'Q', options: { ...DEFAULTS, width: '58', height: '200', zoom: '1.5' } },
    ],
    ['no options at all', { name: 'q', displayName: 'Q' }, { displayName: 'Q', options: DEFAULTS }],
    [
      'display_name when displayName is missing',
      { name: 'q', display_name: 'Office', options: {} },
      { displayName: 'Office', options: DEFAULTS },
    ],
    [
      'the queue name when neither display name is set',
      { name: 'Kitchen_80', displayName: '', options: {} },
      { displayName: 'Kitchen_80', options: DEFAULTS },
    ],
    [
      'the printer values win, numbers included',
      { name: 'q', displayName: 'Q', options: { copies: 3, orientation: 'Landscape' } },
      { displayName: 'Q', options: { ...DEFAULTS, copies: 3, orientation: 'Landscape' } },
    ],
  ])('%s', (_, printer, expected) => {
    expect(normalizePrinter(printer)).toMatchObject(expected)
  })

  it('keeps the other fields and leaves the input alone', () => {
    const printer = { name: 'q', displayName: 'Q', status: 'idle', is_default: true, options: { copies: '2' } }
    const normal = normalizePrinter(printer)
    expect(normal).toMatchObject({ name: 'q', status: 'idle', is_default: true })
    normal.options.width = '100'
    expect(printer.options).toEqual({ copies: '2' })
  })

  it('hands out a fresh default record each time', () => {
    const a = defaultOptions()
    a.width = '1'
    expect(defaultOptions()).toEqual(DEFAULTS)
  })
})

describe('stringifyOptions', () => {
  it.each([
    [{ width: 12.5, height: 297, zoom: '1.0' }, { width: '12.5', height: '297', zoom: '1.0' }],
    [{ copies: 0, margin_top: '' }, { copies: '0', margin_top: '' }],
    [{ width: 80, orientation: 'Landscape' }, { width: '80', orientation: 'Landscape' }],
  ])('%j -> %j', (options, expected) => {
    expect(stringifyOptions({ name: 'q', options }).options).toEqual(expected)
  })

  it('returns a deep copy', () => {
    const printer = { name: 'q', displayName: 'Q', options: { width: 100 } }
    const copy = stringifyOptions(printer)
    copy.options.width = '1'
    expect(printer.options.width).toBe(100)
    expect(copy).toEqual({ name: 'q', displayName: 'Q', options: { width: '1' } })
  })
})

describe('number fields as the dialog hands them on', () => {
  // A number field's model holds the typed text read as a number (080 typed
  // is 80), or the text itself when it reads as none (an emptied field); the
  // printer that Save Settings and Test Print emit carries the text form.
  it.each([
    ['100', 100, '100'],
    ['080', 80, '80'],
    ['12.5', 12.5, '12.5'],
    ['0.05', 0.05, '0.05'],
    ['0', 0, '0'],
    ['(emptied)', '', ''],
  ])('typed %s', (_, held, sent) => {
    expect(stringifyOptions({ options: { width: held } }).options.width).toBe(sent)
  })

  it('an untouched field keeps its loaded text', () => {
    const options = applyTemplate(normalizePrinter({ name: 'q', options: {} }).options, 80, 297)
    expect(stringifyOptions({ options }).options.zoom).toBe('1.0')
  })
})

describe('applyTemplate', () => {
  it.each(QUICK_TEMPLATES.map((t) => [t.id, t.width, t.height]))('%s', (_, width, height) => {
    const options = { ...DEFAULTS, width: 12.5, zoom: 2, margin_left: '5', copies: '3', orientation: 'Landscape' }
    applyTemplate(options, width, height)
    expect(options).toEqual({
      width: String(width),
      height: String(height),
      zoom: '1.0',
      margin_top: '0',
      margin_bottom: '0',
      margin_left: '0',
      margin_right: '0',
      orientation: 'Landscape',
      copies: '3',
    })
  })

  it('has the three page sizes', () => {
    expect(QUICK_TEMPLATES.map((t) => [t.id, t.labelKey, t.width, t.height])).toEqual([
      ['a4', 'dashboard.printers.a4_page', 210, 297],
      ['pos80', 'dashboard.printers.pos_80mm', 80, 297],
      ['label58', 'dashboard.printers.label_58mm', 58, 297],
    ])
  })
})

describe('printerHoverText', () => {
  const long = 'Warehouse_North_Dock_Label_Printer_Zebra_ZT410'
  it.each([
    ['a discovered queue: name and device address', { name: long + '_2', displayName: long + '_2', description: 'ipp://10.0.0.7/ipp/print' }, `${long}_2\nipp://10.0.0.7/ipp/print`],
    ['a renamed queue also names its queue', { name: 'B', displayName: 'Front Desk', description: 'cups-pdf:/' }, 'Front Desk\nB\ncups-pdf:/'],
    ['no description', { name: 'B', displayName: 'B' }, 'B'],
    ['no display name', { name: 'B', displayName: '', description: null }, 'B'],
  ])('%s', (_, printer, text) => {
    expect(printerHoverText(printer)).toBe(text)
  })
})

describe('the printers view failure line', () => {
  const loadFailure = { kind: 'load', reason: 'lpstat: Scheduler is not running.' }
  const saveFailure = { kind: 'save', reason: 'Invalid printer configuration: width must be a number' }
  it.each([
    ['a load clears any failure', saveFailure, 'load', '', null],
    ['a failed load', null, 'load_failed', loadFailure.reason, loadFailure],
    ['a refused save replaces a load failure', loadFailure, 'save_failed', saveFailure.reason, saveFailure],
    ['a good save clears a refused one', saveFailure, 'saved', '', null],
    ['opening the dialog again clears a refused save', saveFailure, 'dialog_opened', '', null],
    ['a good save leaves a load failure', loadFailure, 'saved', '', loadFailure],
    ['opening the dialog leaves a load failure', loadFailure, 'dialog_opened', '', loadFailure],
  ])('%s', (_, current, event, reason, next) => {
    expect(nextPrintersFailure(current, event, reason)).toEqual(next)
  })
})
