// The converter setup reports English texts; the activity card shows them in
// the interface's language. The first row whose text the message contains
// wins; what follows that text (the system converter's path) is the
// translation's {detail}. A message that matches none is shown as it came.
export const SETUP_LOG_TRANSLATIONS = [
  ['Checking internet connection...', 'dashboard.setup_logs.checking_connection'],
  ['Validating resource availability...', 'dashboard.setup_logs.validating_resources'],
  ['Dependencies already installed', 'dashboard.setup_logs.already_installed'],
  ['Downloading wkhtmltopdf', 'dashboard.setup_logs.downloading_wkhtml'],
  ['Downloading SumatraPDF', 'dashboard.setup_logs.downloading_sumatra'],
  ['Installation complete', 'dashboard.setup_logs.complete'],
  ["Using the system's wkhtmltopdf: ", 'dashboard.states.system_converter'],
  // The step of a progress event that names none.
  ['Processing...', 'dashboard.states.processing'],
]

export function translateSetupLog(message, t) {
  if (!message) return ''
  const row = SETUP_LOG_TRANSLATIONS.find(([text]) => message.includes(text))
  if (!row) return message
  return t(row[1], { detail: message.slice(message.indexOf(row[0]) + row[0].length) })
}

// The activity card lists the last three entries, oldest of them first.
export function recentActivity(logs) {
  return (logs ?? []).slice(-3)
}
