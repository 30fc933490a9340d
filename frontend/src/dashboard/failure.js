// The text a failed call is shown with: a command rejects with its error text,
// anything else with an error whose message is the text.
export function failureText(reason) {
  if (typeof reason === 'string') return reason
  return reason?.message ?? String(reason)
}
