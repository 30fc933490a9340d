// Every catalogue key that the interface's code names must have a text in
// both languages, so no screen ever shows a raw key.
import fs from 'node:fs'
import path from 'node:path'
import { fileURLToPath } from 'node:url'
import { describe, expect, it } from 'vitest'
import { messages } from '../../src/i18n/index.js'
import { EXTENSION_BROWSERS } from '../../src/dashboard/display.js'
import { STORE_BROWSERS } from '../../src/composables/useExtensionCheck.js'

const srcDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../src')
const catalogueDir = path.join(srcDir, 'i18n')

const NAMESPACES = '(?:auth|dashboard|common|look|flow|shell|desktop)'
// A whole key in quotes: t('auth.welcome'), or a key kept in a table.
const WHOLE_KEY = new RegExp(`['"\`](${NAMESPACES}(?:\\.[a-z0-9_]+)+)['"\`]`, 'g')
// The start of a key completed at run time: 'dashboard.extension.' + key, or
// `dashboard.extension.${key}`.
const KEY_PREFIX = new RegExp(`['"\`](${NAMESPACES}(?:\\.[a-z0-9_]+)*\\.)(?:['"]\\s*\\+|\\$\\{)`, 'g')

// The keys a prefix can be completed with.
const FAMILIES = {
  'dashboard.extension.': ['chrome', 'edge', 'firefox'],
}

function sourceFiles(dir) {
  return fs.readdirSync(dir, { withFileTypes: true }).flatMap((entry) => {
    const full = path.join(dir, entry.name)
    if (entry.isDirectory()) return full === catalogueDir ? [] : sourceFiles(full)
    return /\.(vue|js)$/.test(entry.name) ? [full] : []
  })
}

function has(tree, key) {
  const value = key.split('.').reduce((node, part) => (node && typeof node === 'object' ? node[part] : undefined), tree)
  return typeof value === 'string' && value.length > 0
}

function collect() {
  const keys = new Map() // key -> files naming it
  const prefixes = new Map()
  for (const file of sourceFiles(srcDir)) {
    const text = fs.readFileSync(file, 'utf8')
    const name = path.relative(srcDir, file)
    for (const [, key] of text.matchAll(WHOLE_KEY)) keys.set(key, [...(keys.get(key) ?? []), name])
    for (const [, prefix] of text.matchAll(KEY_PREFIX)) prefixes.set(prefix, [...(prefixes.get(prefix) ?? []), name])
  }
  return { keys, prefixes }
}

describe('catalogue keys used by the interface', () => {
  const { keys, prefixes } = collect()

  it('finds the look-ups of the screens', () => {
    // The scan sees the sign-in screen, the dashboard and the interface's state.
    expect(keys.has('auth.actions.sign_in')).toBe(true)
    expect(keys.has('auth.messages.google_success')).toBe(true)
    expect(keys.size).toBeGreaterThan(60)
  })

  it('has every key named in the code in both languages', () => {
    const missing = []
    for (const [key, files] of keys) {
      for (const language of ['en', 'ar']) {
        if (!has(messages[language], key)) missing.push(`${language} ${key} (${files.join(', ')})`)
      }
    }
    expect(missing).toEqual([])
  })

  it('knows every key family completed at run time, and has each member in both languages', () => {
    const unknown = [...prefixes.keys()].filter((prefix) => !(prefix in FAMILIES))
    expect(unknown).toEqual([])
    const missing = []
    for (const prefix of prefixes.keys()) {
      for (const member of FAMILIES[prefix]) {
        for (const language of ['en', 'ar']) {
          if (!has(messages[language], prefix + member)) missing.push(`${language} ${prefix}${member}`)
        }
      }
    }
    expect(missing).toEqual([])
  })

  it('covers every browser key the banner and the store pages use', () => {
    const family = FAMILIES['dashboard.extension.']
    for (const browser of [...EXTENSION_BROWSERS.map((entry) => entry.key), ...STORE_BROWSERS]) {
      expect(family).toContain(browser)
    }
  })
})
