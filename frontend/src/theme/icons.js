import { h } from 'vue'
import {
  IconAlertCircle,
  IconArrowNarrowLeft,
  IconArrowNarrowRight,
  IconArrowsMaximize,
  IconBrandChrome,
  IconBrandEdge,
  IconBrandFirefox,
  IconBrandGoogle,
  IconCheck,
  IconChevronDown,
  IconChevronLeft,
  IconChevronRight,
  IconChevronUp,
  IconCircleCheck,
  IconCopy,
  IconDots,
  IconEye,
  IconFile,
  IconFileDescription,
  IconGlobe,
  IconHeartbeat,
  IconInfoCircle,
  IconLabel,
  IconLayoutDashboard,
  IconLoader2,
  IconLock,
  IconLogout,
  IconMail,
  IconMoon,
  IconPrinter,
  IconPrinterOff,
  IconReceipt,
  IconRefresh,
  IconSettings,
  IconSun,
  IconUser,
  IconX,
  IconZoomIn,
} from '@tabler/icons-vue'

// The icon names the screens use, each bound to one outline drawing.
export const iconAliases = Object.freeze({
  'mdi-close': IconX,
  'mdi-printer': IconPrinter,
  'mdi-cog': IconSettings,
  'mdi-cog-outline': IconSettings,
  'mdi-account': IconUser,
  'mdi-brand-google': IconBrandGoogle,
  'mdi-email': IconMail,
  'mdi-lock': IconLock,
  'mdi-check': IconCheck,
  'mdi-check-circle': IconCircleCheck,
  'mdi-globe': IconGlobe,
  'mdi-logout': IconLogout,
  'mdi-moon': IconMoon,
  'mdi-sun': IconSun,
  'mdi-alert-circle': IconAlertCircle,
  'mdi-loading': IconLoader2,
  'mdi-refresh': IconRefresh,
  'mdi-arrow-right': IconArrowNarrowRight,
  'mdi-arrow-left': IconArrowNarrowLeft,
  'mdi-view-dashboard': IconLayoutDashboard,
  'mdi-heart-pulse': IconHeartbeat,
  'mdi-dots-horizontal': IconDots,
  'mdi-printer-outline': IconPrinter,
  'mdi-information-outline': IconInfoCircle,
  'mdi-arrow-expand-horizontal': IconArrowsMaximize,
  'mdi-arrow-expand-vertical': IconArrowsMaximize,
  'mdi-magnify-plus-outline': IconZoomIn,
  'mdi-content-duplicate': IconCopy,
  'mdi-file-outline': IconFile,
  'mdi-file-document-outline': IconFileDescription,
  'mdi-receipt': IconReceipt,
  'mdi-label-outline': IconLabel,
  'mdi-printer-eye': IconEye,
  'mdi-printer-off': IconPrinterOff,
  'mdi-chevron-up': IconChevronUp,
  'mdi-chevron-down': IconChevronDown,
  'mdi-chevron-left': IconChevronLeft,
  'mdi-chevron-right': IconChevronRight,
  'mdi-google-chrome': IconBrandChrome,
  'mdi-edge': IconBrandEdge,
  'mdi-firefox': IconBrandFirefox,
})

export const DEFAULT_ICON_SIZE = 24
export const DEFAULT_STROKE = 1.5

// The drawing for an icon name, or nothing when the name has none.
export function iconDrawing(name) {
  if (typeof name !== 'string') return typeof name === 'object' && name ? name : null
  return Object.hasOwn(iconAliases, name) ? iconAliases[name] : null
}

// The icon set's renderer: the icon element hands it the name (`icon`), its
// element (`tag`) and its classes and size style. The drawing fills the
// element, which is 24 px square unless the element is given a size; the
// stroke is 1.5 unless the element carries a `stroke` of its own.
export const TablerIcon = {
  name: 'TablerIcon',
  inheritAttrs: false,
  props: {
    icon: { type: [String, Object, Function], default: undefined },
    tag: { type: [String, Object, Function], default: 'i' },
  },
  setup(props, { attrs }) {
    return () => {
      const { stroke, ...rest } = attrs
      const drawing = iconDrawing(props.icon)
      if (!drawing) {
        return h('span', { ...rest, class: [rest.class, 'icon-unknown'] }, '?')
      }
      return h(props.tag, { ...rest, class: [rest.class, 'tabler-icon-box'] }, [
        h(drawing, {
          size: DEFAULT_ICON_SIZE,
          stroke: stroke ?? DEFAULT_STROKE,
          style: { width: '100%', height: '100%' },
          'aria-hidden': 'true',
        }),
      ])
    }
  },
}
