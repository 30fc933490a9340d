// Whether `wanted` is drawn left to right inside the element whose data-testid
// is `testId`: each of its characters stands to the right of the one before it
// on the same line (a long value may wrap; its first character starts the
// first line). Null when the element holds no such text.
//
// It runs inside the page: the browser tests hand it to page.evaluate, the
// window tests read this file and evaluate it over the web view's remote
// debugging port, so it uses nothing from outside its own body.
export function drawnLeftToRight([testId, wanted]) {
  const element = document.querySelector(`[data-testid="${testId}"]`)
  const walker = document.createTreeWalker(element, NodeFilter.SHOW_TEXT)
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const at = node.data.indexOf(wanted)
    if (at < 0) continue
    const boxes = [...wanted].map((_, i) => {
      const range = document.createRange()
      range.setStart(node, at + i)
      range.setEnd(node, at + i + 1)
      return range.getBoundingClientRect()
    })
    return boxes.every((box, i) => {
      if (i === 0) return true
      const before = boxes[i - 1]
      if (Math.abs(box.top - before.top) > 2) return box.top > before.top
      return box.left > before.left
    })
  }
  return null
}
