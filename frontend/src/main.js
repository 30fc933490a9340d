import { createApp, h } from 'vue'

// Placeholder until the screens land: shows that the page, the scheme and the
// script bundle work.
createApp({
  render: () => h('main', { class: 'placeholder' }, 'Korvu Print'),
}).mount('#app')
