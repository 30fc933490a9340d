// The shell and the core answer in English ("Invalid printer configuration:
// width must be a number", "lpstat timed out after 15000 ms (...)"). Their
// known forms are read here and shown as the catalogue's text in the
// interface's language, with the values they carried; a text of no known form
// is shown as it came.
//
// In a right-to-left language every value put into a text is wrapped in a
// first-strong isolate (U+2068 ... U+2069): a number, a path or a queue name
// keeps its own direction inside the Arabic sentence ("-5", not "5-";
// "/usr/bin/wkhtmltopdf", not "usr/bin/wkhtmltopdf/"). English texts get no
// marks, so they stay exactly as the shell wrote them.

const FIRST_STRONG_ISOLATE = '\u2068'
const POP_DIRECTIONAL_ISOLATE = '\u2069'

const RIGHT_TO_LEFT = new Set(['ar'])

// The values with each one isolated in a right-to-left language.
export function isolateValues(values, locale) {
  if (!RIGHT_TO_LEFT.has(locale)) return { ...values }
  return Object.fromEntries(
    Object.entries(values).map(([name, value]) => [name, FIRST_STRONG_ISOLATE + String(value) + POP_DIRECTIONAL_ISOLATE]),
  )
}

const INVALID_CONFIGURATION = 'Invalid printer configuration: '

// The refusals of a printer configuration, after their prefix. `key` is an
// option's JSON key; the named margins are values too, so that they keep
// their direction in Arabic.
const CONFIGURATION_RULES = [
  [/^(\w+) must be a number$/, 'shell.rule_not_number', ([, key]) => ({ key })],
  [/^(\w+) must be greater than 0$/, 'shell.rule_not_positive', ([, key]) => ({ key })],
  [/^(\w+) cannot be negative$/, 'shell.rule_negative', ([, key]) => ({ key })],
  [/^(\w+) must be a finite number$/, 'shell.rule_not_finite', ([, key]) => ({ key })],
  [/^(\w+) must be at most (\S+)$/, 'shell.rule_at_most', ([, key, limit]) => ({ key, limit })],
  [
    /^(margin_left) and (margin_right) leave no printable width$/,
    'shell.rule_no_width',
    ([, first, second]) => ({ first, second }),
  ],
  [
    /^(margin_top) and (margin_bottom) leave no printable height$/,
    'shell.rule_no_height',
    ([, first, second]) => ({ first, second }),
  ],
  [/^zoom must be between (\S+) and (\S+)$/, 'shell.rule_zoom_range', ([, low, high]) => ({ key: 'zoom', low, high })],
  [/^copies must be a positive integer$/, 'shell.rule_copies_whole', () => ({ key: 'copies' })],
  [
    /^copies must be between (\d+) and (\d+)$/,
    'shell.rule_copies_range',
    ([, low, high]) => ({ key: 'copies', low, high }),
  ],
  [
    /^orientation must be Portrait or Landscape$/,
    'shell.rule_orientation',
    () => ({ key: 'orientation', first: 'Portrait', second: 'Landscape' }),
  ],
  [/^printer name is required$/, 'shell.rule_name_required', () => ({})],
]

// Whole texts of the shell and the core. A cause that is itself an English
// system text ("Read-only file system (os error 30)") is a value.
const SHELL_FORMS = [
  [/^lpstat timed out after (\d+) ms \((\w+)\)$/, 'shell.print_system_timed_out', ([, ms, setting]) => ({
    seconds: Number(ms) / 1000,
    setting,
  })],
  [/^(\S+) timed out after (\d+) ms \((\w+)\)$/, 'shell.timed_out', ([, program, ms, setting]) => ({
    program,
    ms,
    setting,
  })],
  [/^Failed to run lpstat: ([\s\S]+)$/, 'shell.lpstat_not_run', ([, cause]) => ({ program: 'lpstat', cause })],
  [/^Failed to read printer_configs\.json: ([\s\S]+)$/, 'shell.configs_unreadable', ([, cause]) => ({
    file: 'printer_configs.json',
    cause,
  })],
  [/^wkhtmltopdf binary not found at: ([\s\S]+)$/, 'shell.converter_missing', ([, path]) => ({
    program: 'wkhtmltopdf',
    path,
  })],
  [/^Timeout waiting for OAuth callback$/, 'shell.oauth_timeout', () => ({})],
  [
    /^Unable to save the sign-in: the folder ([\s\S]+?) cannot be written \(([\s\S]*)\)$/,
    'shell.sign_in_not_saved',
    // The cause keeps its brackets inside its value: a system text that holds
    // brackets of its own then reads whole in Arabic, even across lines.
    ([, path, cause]) => ({ path, cause: `(${cause})` }),
  ],
]

function firstMatch(rows, text) {
  for (const [pattern, key, values] of rows) {
    const match = pattern.exec(text)
    if (match) return { key, values: values(match) }
  }
  return null
}

// The shell's text in the current language. `t` is the catalogue's look-up
// (key, named values); `locale` the interface's language.
export function shellText(text, t, locale) {
  if (typeof text !== 'string' || !text) return text ?? ''
  const say = (key, values) => t(key, isolateValues(values, locale))
  if (text.startsWith(INVALID_CONFIGURATION)) {
    const rule = text.slice(INVALID_CONFIGURATION.length)
    const known = firstMatch(CONFIGURATION_RULES, rule)
    // An unknown rule keeps its words under the translated prefix.
    const ruleText = known ? say(known.key, known.values) : isolateValues({ rule }, locale).rule
    return t('shell.invalid_configuration', { rule: ruleText })
  }
  const known = firstMatch(SHELL_FORMS, text)
  return known ? say(known.key, known.values) : text
}
