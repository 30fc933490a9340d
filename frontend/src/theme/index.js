import { createVuetify } from 'vuetify'
import { VIcon } from 'vuetify/components/VIcon'
import { VDivider } from 'vuetify/components/VDivider'
import { TablerIcon } from './icons.js'

export { iconAliases, iconDrawing, TablerIcon } from './icons.js'

const onColours = {
  'on-primary': '#ffffff',
  'on-secondary': '#ffffff',
  'on-success': '#ffffff',
  'on-info': '#ffffff',
  'on-warning': '#ffffff',
  'on-error': '#ffffff',
}

const greys = [
  '#F8FAFC',
  '#F1F5F9',
  '#E2E8F0',
  '#CBD5E1',
  '#94A3B8',
  '#64748B',
  '#475569',
  '#334155',
  '#1E293B',
  '#0F172A',
]
// The light scale run backwards, from the dark surface up to the lightest grey.
const darkGreys = [
  '#1E293B',
  '#334155',
  '#475569',
  '#64748B',
  '#94A3B8',
  '#CBD5E1',
  '#E2E8F0',
  '#F1F5F9',
  '#F8FAFC',
  '#F8FAFC',
]
const greySteps = ['50', '100', '200', '300', '400', '500', '600', '700', '800', '900']

function greyScale(colours) {
  return Object.fromEntries(greySteps.map((step, i) => [`grey-${step}`, colours[i]]))
}

// The library's palettes. The interface never switches the library's theme:
// its own light and dark looks come from the style variables in styles.css.
export const palettes = {
  light: {
    dark: false,
    colors: {
      primary: '#0D9394',
      secondary: '#64748B',
      success: '#10B981',
      info: '#0EA5E9',
      warning: '#F59E0B',
      error: '#EF4444',
      ...onColours,
      background: '#F8FAFC',
      'on-background': '#0F172A',
      surface: '#ffffff',
      'on-surface': '#0F172A',
      ...greyScale(greys),
    },
    variables: {
      'border-color': '#0F172A',
      'border-opacity': 0.12,
      'medium-emphasis-opacity': 0.6,
      'high-emphasis-opacity': 0.87,
      'disabled-opacity': 0.38,
    },
  },
  dark: {
    dark: true,
    colors: {
      primary: '#0D9394',
      secondary: '#94A3B8',
      success: '#10B981',
      info: '#0EA5E9',
      warning: '#F59E0B',
      error: '#EF4444',
      ...onColours,
      'on-secondary': '#0F172A',
      background: '#0F172A',
      'on-background': '#F8FAFC',
      surface: '#1E293B',
      'on-surface': '#F8FAFC',
      ...greyScale(darkGreys),
    },
    variables: {
      'border-color': '#F8FAFC',
      'border-opacity': 0.12,
      'medium-emphasis-opacity': 0.6,
      'high-emphasis-opacity': 0.87,
      'disabled-opacity': 0.38,
    },
  },
}

// The component library with the two elements the screens use, the palettes
// (light by default) and the outline icon set as the default icon set.
export function createComponentLibrary() {
  return createVuetify({
    components: { VIcon, VDivider },
    theme: { defaultTheme: 'light', themes: palettes },
    icons: { defaultSet: 'tabler', sets: { tabler: { component: TablerIcon } } },
  })
}
