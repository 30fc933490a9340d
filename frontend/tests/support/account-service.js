// A loopback stand-in of the vendor's account service (and of Google's
// authorization page) for tests: an HTTP server on 127.0.0.1 and a port the
// system picks.
//
//   POST /api/v1/login       answered from the login table: one answer per
//                            request in order, the last one repeating; an answer
//                            is { status, body, delay } (body: an object sent as
//                            JSON, or a text sent as it is; delay in ms), or
//                            { silent: true }: the request is read and never
//                            answered (a service that has stopped responding)
//   OPTIONS (any path)       the CORS preflight: 204 with the CORS headers
//   GET /o/oauth2/v2/auth    302 to redirect_uri?code=<googleCode>&state=<state>
//                            (the state it was given, or forgeState when set)
//   GET or HEAD elsewhere    200 with a body of 4096 bytes (the connectivity
//                            probes and the converter's availability check)
//
// Every answer carries Access-Control-Allow-Origin "*". Every request is kept
// in `requests` as { method, path, headers, body, json }.
//
// As a program (for tests of the real application):
//   node account-service.js <config.json> <requests.jsonl>
// reads { login, googleCode, forgeState } from the config file, writes its port and
// a newline to standard output, and appends each request as one JSON line to
// the requests file. It runs until it is ended by its pid.

import http from 'node:http'
import fs from 'node:fs'
import { fileURLToPath } from 'node:url'

const CORS = {
  'Access-Control-Allow-Origin': '*',
  'Access-Control-Allow-Methods': 'GET, POST, OPTIONS',
  'Access-Control-Allow-Headers': 'Content-Type, Accept',
  'Access-Control-Max-Age': '600',
}

export async function startAccountService({
  login = [],
  googleCode = 'code-1',
  forgeState,
  onRequest,
} = {}) {
  const requests = []
  let answers = [...login]
  let loginCount = 0

  const server = http.createServer((request, response) => {
    const chunks = []
    request.on('data', (chunk) => chunks.push(chunk))
    request.on('end', () => {
      const body = Buffer.concat(chunks).toString('utf8')
      const url = new URL(request.url, 'http://127.0.0.1')
      let json
      try {
        json = JSON.parse(body)
      } catch {
        json = undefined
      }
      const entry = {
        method: request.method,
        path: url.pathname + url.search,
        headers: request.headers,
        body,
        json,
      }
      requests.push(entry)
      onRequest?.(entry)

      if (request.method === 'OPTIONS') {
        response.writeHead(204, CORS)
        response.end()
        return
      }
      if (request.method === 'POST' && url.pathname === '/api/v1/login') {
        const answer = answers[Math.min(loginCount++, answers.length - 1)] ?? {
          status: 500,
          body: { status: false, message: 'no answer set' },
        }
        if (answer.silent) return
        const text = typeof answer.body === 'string' ? answer.body : JSON.stringify(answer.body)
        setTimeout(() => {
          response.writeHead(answer.status ?? 200, { ...CORS, 'Content-Type': 'application/json' })
          response.end(text)
        }, answer.delay ?? 0)
        return
      }
      if (request.method === 'GET' && url.pathname === '/o/oauth2/v2/auth') {
        const back = new URL(url.searchParams.get('redirect_uri') ?? '')
        back.searchParams.set('code', googleCode)
        back.searchParams.set('state', forgeState ?? url.searchParams.get('state') ?? '')
        response.writeHead(302, { ...CORS, Location: back.toString() })
        response.end()
        return
      }
      if (request.method === 'GET' || request.method === 'HEAD') {
        const filler = Buffer.alloc(4096, 'x')
        response.writeHead(200, {
          ...CORS,
          'Content-Type': 'application/octet-stream',
          'Content-Length': filler.length,
        })
        response.end(request.method === 'GET' ? filler : undefined)
        return
      }
      response.writeHead(404, CORS)
      response.end()
    })
  })
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve))
  const { port } = server.address()
  return {
    url: `http://127.0.0.1:${port}`,
    port,
    requests,
    logins: () =>
      requests.filter((entry) => entry.method === 'POST' && entry.path === '/api/v1/login'),
    setLogin(list) {
      answers = [...list]
      loginCount = 0
    },
    close: () =>
      new Promise((resolve) => {
        server.closeAllConnections?.()
        server.close(resolve)
      }),
  }
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const [configPath, logPath] = process.argv.slice(2)
  const config = JSON.parse(fs.readFileSync(configPath, 'utf8'))
  const service = await startAccountService({
    ...config,
    onRequest: (entry) => fs.appendFileSync(logPath, JSON.stringify(entry) + '\n'),
  })
  process.stdout.write(`${service.port}\n`)
}
