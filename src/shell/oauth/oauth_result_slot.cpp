/*
 * Defines the one slot shared by server threads and waiters.
 */
#include "shell/oauth/oauth_result_slot.hpp"

namespace korvu::oauth {

OAuthResultSlot OAUTH_RESULT;

}  // namespace korvu::oauth
