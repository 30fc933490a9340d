// A stored JSON value, or nothing when the key is absent or its text is not JSON.
export function readStoredJson(storage, key) {
  const text = storage.getItem(key)
  if (text == null) return null
  try {
    return JSON.parse(text)
  } catch {
    return null
  }
}
