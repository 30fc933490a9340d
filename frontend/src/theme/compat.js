// The window's web view is a Chromium 102. The component library sorts its
// display breakpoints with Array.prototype.toSorted (Chromium 110) when it is
// created; this supplies it where the engine has none.
if (!Array.prototype.toSorted) {
  Object.defineProperty(Array.prototype, 'toSorted', {
    value: function toSorted(compare) {
      return Array.prototype.slice.call(this).sort(compare)
    },
    writable: true,
    configurable: true,
  })
}
