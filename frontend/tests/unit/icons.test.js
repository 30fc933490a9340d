import { describe, expect, it } from 'vitest'
import { createSSRApp, h } from 'vue'
import { renderToString } from 'vue/server-renderer'
import { VIcon } from 'vuetify/components/VIcon'
import { createComponentLibrary, iconAliases, palettes, TablerIcon } from '../../src/theme/index.js'

// Every icon name the screens use and the outline drawing it stands for.
const drawings = {
  'mdi-close': 'x',
  'mdi-printer': 'printer',
  'mdi-cog': 'settings',
  'mdi-cog-outline': 'settings',
  'mdi-account': 'user',
  'mdi-brand-google': 'brand-google',
  'mdi-email': 'mail',
  'mdi-lock': 'lock',
  'mdi-check': 'check',
  'mdi-check-circle': 'circle-check',
  'mdi-globe': 'globe',
  'mdi-logout': 'logout',
  'mdi-moon': 'moon',
  'mdi-sun': 'sun',
  'mdi-alert-circle': 'alert-circle',
  'mdi-loading': 'loader-2',
  'mdi-refresh': 'refresh',
  'mdi-arrow-right': 'arrow-narrow-right',
  'mdi-arrow-left': 'arrow-narrow-left',
  'mdi-view-dashboard': 'layout-dashboard',
  'mdi-heart-pulse': 'heartbeat',
  'mdi-dots-horizontal': 'dots',
  'mdi-printer-outline': 'printer',
  'mdi-information-outline': 'info-circle',
  'mdi-arrow-expand-horizontal': 'arrows-maximize',
  'mdi-arrow-expand-vertical': 'arrows-maximize',
  'mdi-magnify-plus-outline': 'zoom-in',
  'mdi-content-duplicate': 'copy',
  'mdi-file-outline': 'file',
  'mdi-file-document-outline': 'file-description',
  'mdi-receipt': 'receipt',
  'mdi-label-outline': 'label',
  'mdi-printer-eye': 'eye',
  'mdi-printer-off': 'printer-off',
  'mdi-chevron-up': 'chevron-up',
  'mdi-chevron-down': 'chevron-down',
  'mdi-chevron-left': 'chevron-left',
  'mdi-chevron-right': 'chevron-right',
  'mdi-google-chrome': 'brand-chrome',
  'mdi-edge': 'brand-edge',
  'mdi-firefox': 'brand-firefox',
}

function render(vnode) {
  return renderToString(createSSRApp({ render: () => vnode }))
}

function renderWithLibrary(vnode) {
  return renderToString(createSSRApp({ render: () => vnode }).use(createComponentLibrary()))
}

describe('icons', () => {
  it('has exactly the 41 names of the screens', () => {
    expect(Object.keys(iconAliases).sort()).toEqual(Object.keys(drawings).sort())
  })

  it.each(Object.entries(drawings))('%s draws the outline %s', async (alias, drawing) => {
    const html = await render(h(TablerIcon, { icon: alias, tag: 'i' }))
    expect(html).toContain(`tabler-icon-${drawing}"`)
    expect(html).toContain('fill="none"')
  })

  it('draws with stroke 1.5 by default and the stroke the element gives', async () => {
    expect(await render(h(TablerIcon, { icon: 'mdi-printer', tag: 'i' }))).toContain('stroke-width="1.5"')
    expect(await render(h(TablerIcon, { icon: 'mdi-printer', tag: 'i', stroke: 2 }))).toContain('stroke-width="2"')
  })

  it.each(['mdi-unknown', 'printer', ''])('renders "?" for the name %j, which has no drawing', async (name) => {
    const html = await render(h(TablerIcon, { icon: name, tag: 'i', class: 'v-icon' }))
    expect(html).toBe('<span class="v-icon icon-unknown">?</span>')
  })

  it('is the icon element\'s default set, with the element\'s classes and size', async () => {
    const html = await renderWithLibrary(h(VIcon, { icon: 'mdi-check-circle', size: 16 }))
    expect(html).toMatch(/^<i class="[^"]*v-icon[^"]*"/)
    expect(html).toContain('tabler-icon-circle-check')
    expect(html).toContain('width:16px')
    const unknown = await renderWithLibrary(h(VIcon, { icon: 'mdi-nothing' }))
    expect(unknown).toMatch(/^<span class="[^"]*v-icon[^"]*icon-unknown"[^>]*>\?<\/span>$/)
  })
})

describe('palettes', () => {
  it.each([
    ['primary', '#0D9394'],
    ['on-primary', '#ffffff'],
    ['error', '#EF4444'],
    ['background', '#F8FAFC'],
    ['on-surface', '#0F172A'],
    ['grey-50', '#F8FAFC'],
    ['grey-900', '#0F172A'],
  ])('light %s is %s', (name, colour) => {
    expect(palettes.light.colors[name]).toBe(colour)
  })

  it.each([
    ['background', '#0F172A'],
    ['surface', '#1E293B'],
    ['on-background', '#F8FAFC'],
    ['on-secondary', '#0F172A'],
    ['grey-50', '#1E293B'],
    ['grey-900', '#F8FAFC'],
  ])('dark %s is %s', (name, colour) => {
    expect(palettes.dark.colors[name]).toBe(colour)
  })

  it('draws the divider line in #0F172A at 0.12 in the light palette', () => {
    expect(palettes.light.variables).toMatchObject({ 'border-color': '#0F172A', 'border-opacity': 0.12 })
  })
})
