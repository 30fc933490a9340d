// A function to evaluate in the page (the browser tests and the tray
// application's tests read this file's text): given selectors of controls, it
// scrolls each into view as the user could (only containers that scroll may
// move) and answers what is wrong: not there, cut off by a container, outside
// the window, or covered at its centre. On the dashboard it also answers
// header parts that overlap and a user's name not shown whole.
(selectors) => {
  const problems = []
  const scrolls = (value) => value === 'auto' || value === 'scroll'
  const name = (el) =>
    el.tagName.toLowerCase() +
    (typeof el.className === 'string' && el.className.trim() ? '.' + el.className.trim().split(/\s+/).join('.') : '')
  for (const selector of selectors) {
    const el = document.querySelector(selector)
    if (!el) {
      problems.push(`${selector}: not there`)
      continue
    }
    el.scrollIntoView({ block: 'nearest', inline: 'nearest' })
    const box = el.getBoundingClientRect()
    if (box.width < 1 || box.height < 1) {
      problems.push(`${selector}: no size`)
      continue
    }
    for (let a = el.parentElement; a; a = a.parentElement) {
      const style = getComputedStyle(a)
      if ((a.scrollTop !== 0 && !scrolls(style.overflowY)) || (a.scrollLeft !== 0 && !scrolls(style.overflowX))) {
        problems.push(`${selector}: behind ${name(a)}, which does not scroll`)
      }
      if (style.overflowX !== 'visible' || style.overflowY !== 'visible') {
        const clip = a.getBoundingClientRect()
        if (box.left < clip.left - 1 || box.right > clip.right + 1 || box.top < clip.top - 1 || box.bottom > clip.bottom + 1) {
          problems.push(`${selector}: cut off by ${name(a)}`)
        }
      }
    }
    if (box.left < -1 || box.top < -1 || box.right > innerWidth + 1 || box.bottom > innerHeight + 1) {
      problems.push(`${selector}: outside the window at ${Math.round(box.left)},${Math.round(box.top)}`)
    }
    const hit = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2)
    if (!hit || !(hit === el || el.contains(hit))) problems.push(`${selector}: covered by ${hit ? name(hit) : 'nothing'}`)
    // What the user cannot scroll goes back, so the next control is judged alone.
    for (let a = el.parentElement; a; a = a.parentElement) {
      const style = getComputedStyle(a)
      if (!scrolls(style.overflowY)) a.scrollTop = 0
      if (!scrolls(style.overflowX)) a.scrollLeft = 0
    }
  }
  if (document.querySelector('.dashboard-header')) {
    const parts = ['.app-title', '.clock', '.user-block', '.header-buttons'].map((selector) => [
      selector,
      document.querySelector(selector).getBoundingClientRect(),
    ])
    for (let i = 0; i < parts.length; i++) {
      for (let j = i + 1; j < parts.length; j++) {
        const [a, ra] = parts[i]
        const [b, rb] = parts[j]
        if (ra.left < rb.right && rb.left < ra.right && ra.top < rb.bottom && rb.top < ra.bottom) {
          problems.push(`${a} overlaps ${b}`)
        }
      }
    }
    const user = document.querySelector('.user-name')
    if (user.scrollWidth > user.clientWidth) {
      problems.push(`the name shows ${user.clientWidth} of ${user.scrollWidth} px`)
    }
  }
  return problems
}
