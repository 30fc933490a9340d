import { createConverterSetup } from './useConverterSetup.js'
import { createExtensionCheck } from './useExtensionCheck.js'
import { createLook } from './useLook.js'
import { createMessage } from './useMessage.js'
import { createSignIn } from './useSignIn.js'
import { createTestPrint } from './useTestPrint.js'
import { createWords } from './useWords.js'

// The interface's state by concern, made once for the page and wired
// together. Each concern reaches the outside only through `outside`, so the
// page hands it the real shell, storage, network and catalogue and the tests
// their stand-ins:
//   invoke, listen, openAddress  the shell (native/index.js)
//   fetch                        the account service
//   storage                      the page storage
//   settings                     the shell's settings (appSettings)
//   getRandomValues, now         the random source and the clock
//   locale, translate (key, values), setCatalogueLocale   the catalogue's
//                                language and texts
//   root                         the document's root element
//   setDesktopTexts              the shell's own texts (native/index.js)
//   log                          the console
// The page provides each concern under its name; a component takes it with
// the concern's use function (useSignIn() and so on).
export function createInterfaceState(outside) {
  const message = createMessage()
  const look = createLook(outside)
  const words = createWords({ ...outside, look })
  const setup = createConverterSetup({ ...outside, look, message, words })
  const testPrint = createTestPrint({ ...outside, message, words })
  // The check asks for the user the sign-in keeps, made just below.
  const extension = createExtensionCheck({ ...outside, signedIn: () => Boolean(signIn.user) })
  const signIn = createSignIn({ ...outside, message, setup, extension, words })
  return { message, look, words, setup, testPrint, extension, signIn }
}
