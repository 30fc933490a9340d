// A page-side stand-in of the desktop shell for browser tests. installShell()
// runs in the page before its own scripts (playwright's addInitScript) and
// defines the two globals the shell's transport offers in the application
// window, window.qt.webChannelTransport and window.QWebChannel, with the one
// object "korvu" (call(id, kind, name, argsJson), the signals answered and
// eventEmitted), plus window.__KORVU_SETTINGS__.
//
// Every call is recorded in window.__shell.calls as { kind, name, args }.
// Commands are answered from a table, name -> answer, where an answer is
//   { ok: value }              success with that value
//   { error: value }           failure with that value (usually a text)
//   { hold: true }             left open until window.__shell.release(name, answer)
//   [answer, answer, ...]      one per call in order; the last one repeats
// and may carry `events: [[name, payload], ...]`, emitted just before it is
// answered, and `delay` (ms). Built-in operations (event:listen, window:...,
// shell:open) succeed with null unless the table names them too. A command the
// table does not name fails with "no answer for <name>".

export function installShell({ settings, answers }) {
  const calls = []
  const held = new Map() // name -> [{ id }]
  const given = new Map() // name -> how many calls were answered from a list
  const table = { ...answers }

  function signal() {
    const handlers = []
    return {
      connect: (handler) => handlers.push(handler),
      disconnect: (handler) => {
        const at = handlers.indexOf(handler)
        if (at >= 0) handlers.splice(at, 1)
      },
      fire: (...values) => {
        for (const handler of [...handlers]) handler(...values)
      },
    }
  }

  const answered = signal()
  const eventEmitted = signal()

  function emit(name, payload) {
    eventEmitted.fire(name, JSON.stringify(payload))
  }

  function reply(id, answer) {
    for (const [name, payload] of answer.events ?? []) emit(name, payload)
    if ('error' in answer) answered.fire(id, false, JSON.stringify(answer.error))
    else answered.fire(id, true, JSON.stringify(answer.ok ?? null))
  }

  function answerFor(name, kind) {
    let entry = table[name]
    if (entry === undefined) {
      return kind === 'builtin' ? { ok: null } : { error: `no answer for ${name}` }
    }
    if (Array.isArray(entry)) {
      const count = given.get(name) ?? 0
      given.set(name, count + 1)
      entry = entry[Math.min(count, entry.length - 1)]
    }
    return entry
  }

  const korvu = {
    answered,
    eventEmitted,
    call(id, kind, name, argsJson) {
      let args
      try {
        args = JSON.parse(argsJson)
      } catch {
        args = argsJson
      }
      calls.push({ kind, name, args })
      const answer = answerFor(name, kind)
      if (answer.hold) {
        if (!held.has(name)) held.set(name, [])
        held.get(name).push({ id })
        return
      }
      setTimeout(() => reply(id, answer), answer.delay ?? 0)
    },
  }

  window.__shell = {
    calls,
    // The commands (not built-in operations) called so far, in order.
    commands: () => calls.filter((call) => call.kind === 'command'),
    setAnswer(name, answer) {
      table[name] = answer
      given.delete(name)
    },
    // Answers the oldest held call of `name`; false when none waits.
    release(name, answer) {
      const waiting = held.get(name)
      if (!waiting?.length) return false
      reply(waiting.shift().id, answer)
      return true
    },
    waiting: (name) => held.get(name)?.length ?? 0,
    emit,
  }

  window.qt = { webChannelTransport: { send() {}, onmessage: null } }
  window.QWebChannel = function QWebChannel(transport, ready) {
    this.objects = { korvu }
    setTimeout(() => ready(this), 0)
  }
  Object.defineProperty(window, '__KORVU_SETTINGS__', {
    value: Object.freeze({ ...settings }),
    writable: false,
    configurable: false,
  })
}
