import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { setUp } from '../support/interface-state.js'

describe('message line', () => {
  beforeEach(() => vi.useFakeTimers())
  afterEach(() => vi.useRealTimers())

  it('shows one message at a time and clears 5000 ms after each call', () => {
    const { message } = setUp()
    message.show('Something broke', 'error')
    expect([message.error, message.success]).toEqual(['Something broke', ''])
    vi.advanceTimersByTime(3000)
    message.show('Saved', 'success')
    expect([message.error, message.success]).toEqual(['', 'Saved'])
    // The first call's clearing also clears the later message.
    vi.advanceTimersByTime(1999)
    expect(message.success).toBe('Saved')
    vi.advanceTimersByTime(1)
    expect([message.error, message.success]).toEqual(['', ''])
    // The clearing of "Saved", due at 8000 ms, takes a message shown since.
    message.show('Again', 'error')
    vi.advanceTimersByTime(2999)
    expect(message.error).toBe('Again')
    vi.advanceTimersByTime(1)
    expect(message.error).toBe('')
  })
})
