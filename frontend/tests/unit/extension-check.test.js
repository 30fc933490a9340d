import { describe, expect, it } from 'vitest'
import { fail, setUp, USER } from '../support/interface-state.js'

describe('extension check', () => {
  it.each([
    ['chrome', 'https://store.example.test/chrome'],
    ['edge', 'https://store.example.test/edge'],
    ['firefox', 'https://store.example.test/firefox'],
    ['brave', 'https://store.example.test/chrome'],
  ])('opens the store page for %s when the extension is missing', async (browser, url) => {
    const env = setUp({ storage: { korvuUser: JSON.stringify(USER) }, answers: { check_browser_extension: { installed: false } } })
    await env.extension.openStoreIfMissing(browser)
    expect(env.commands('open_url_in_browser')).toEqual([{ command: 'open_url_in_browser', args: { browser, url } }])
    expect(env.extension.lastBrowser).toBe(browser)
    expect(env.extension.status).toEqual({ installed: false })
    expect(env.logged).toContainEqual([`Checking extension for ${browser}. Installed: false. OpenStore: true`])
  })

  it.each([
    ['the extension is installed', { check_browser_extension: { installed: true } }, (extension) => extension.openStoreIfMissing('edge')],
    [
      'the check is only asked again',
      { check_browser_extension: { installed: false } },
      (extension) => {
        extension.lastBrowser = 'edge'
        return extension.checkAgain()
      },
    ],
  ])('opens nothing when %s', async (_, answers, check) => {
    const env = setUp({ storage: { korvuUser: JSON.stringify(USER) }, answers })
    await check(env.extension)
    expect(env.commands('check_browser_extension')).toEqual([{ command: 'check_browser_extension', args: { browser: 'edge' } }])
    expect(env.commands('open_url_in_browser')).toEqual([])
  })

  it.each([
    ['the check', { check_browser_extension: fail('No profile folder') }, 'No profile folder', 0],
    [
      'opening the store',
      { check_browser_extension: { installed: false, browser_name: 'firefox' }, open_url_in_browser: fail('No such browser') },
      'No such browser',
      1,
    ],
  ])('records a failure of %s', async (_, answers, cause, opens) => {
    const env = setUp({ storage: { korvuUser: JSON.stringify(USER) }, answers })
    await env.extension.openStoreIfMissing('firefox')
    expect(env.extension.status).toEqual({
      installed: false,
      message: `Unable to check browser extension: ${cause}`,
      install_url: '',
      install_supported: false,
    })
    expect(env.commands('open_url_in_browser')).toHaveLength(opens)
    expect(env.extension.lastBrowser).toBe('firefox')
    expect(env.extension.checking).toBe(false)
  })

  it('does nothing without a signed-in user', async () => {
    const env = setUp()
    await env.extension.openStoreIfMissing('edge')
    expect(env.calls).toEqual([])
    expect(env.extension.checking).toBe(false)
    expect(env.extension.lastBrowser).toBe('chrome')
  })
})
