// Printer records as the dashboard and the settings dialog handle them. The
// shell wants every option as text; number fields hand numbers back, so the
// values are brought to text before they leave the screen.

// The options of a newly discovered printer; a fresh record on every call.
export function defaultOptions() {
  return {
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
}

// A printer as the screen lists it: a display name always present and every
// option key filled, the printer's own values first.
export function normalizePrinter(printer) {
  return {
    ...printer,
    displayName: printer.displayName || printer.display_name || printer.name,
    options: { ...defaultOptions(), ...(printer.options ?? {}) },
  }
}

export function optionText(value) {
  return typeof value === 'string' ? value : String(value)
}

// A deep copy of the printer with every option value as text.
export function stringifyOptions(printer) {
  const copy = JSON.parse(JSON.stringify(printer))
  if (copy.options) {
    for (const key of Object.keys(copy.options)) copy.options[key] = optionText(copy.options[key])
  }
  return copy
}

export const QUICK_TEMPLATES = [
  { id: 'a4', labelKey: 'dashboard.printers.a4_page', icon: 'mdi-file-document-outline', width: 210, height: 297 },
  { id: 'pos80', labelKey: 'dashboard.printers.pos_80mm', icon: 'mdi-receipt', width: 80, height: 297 },
  { id: 'label58', labelKey: 'dashboard.printers.label_58mm', icon: 'mdi-label-outline', width: 58, height: 297 },
]

// A quick template: page size in millimetres, zoom 1.0 and no margins;
// copies and orientation stay as they are. Changes `options` in place.
export function applyTemplate(options, width, height) {
  options.width = optionText(width)
  options.height = optionText(height)
  options.zoom = '1.0'
  options.margin_top = '0'
  options.margin_bottom = '0'
  options.margin_left = '0'
  options.margin_right = '0'
  return options
}

// The printers view's failure, { kind: 'load' or 'save', reason } or null,
// after one of its events: a load starts ('load', which clears it) or fails
// ('load_failed'), a save fails ('save_failed'), a save succeeds ('saved') or
// the settings dialog opens ('dialog_opened'). The last two take a refused
// save's failure away, so it never stays beside "Printer settings saved.";
// a load's stays until the next load.
export function nextPrintersFailure(current, event, reason = '') {
  switch (event) {
    case 'load':
      return null
    case 'load_failed':
      return { kind: 'load', reason }
    case 'save_failed':
      return { kind: 'save', reason }
    case 'saved':
    case 'dialog_opened':
      return current?.kind === 'save' ? null : current
    default:
      return current
  }
}

// What a printer card shows on hover: the whole display name, the queue name
// when it differs, and the description (a discovered queue's device address),
// one per line. Long names that share a beginning stay apart this way.
export function printerHoverText(printer) {
  const lines = [printer.displayName || printer.name]
  if (printer.name !== lines[0]) lines.push(printer.name)
  if (printer.description) lines.push(printer.description)
  return lines.join('\n')
}
