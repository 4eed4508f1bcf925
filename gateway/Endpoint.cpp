/*
 * Builds the endpoint from build-time macros on the first call and hands out that same object from
 * then on.
 */
#include "gateway/Endpoint.h"

namespace gateway {

// The extra step lets x expand first; pasting directly would prefix the macro's name, not its
// value.
#define MIVORA_WIDEN2(x) u##x
#define MIVORA_WIDEN(x) MIVORA_WIDEN2(x)

const Endpoint& GatewayEndpoint() {
  static const Endpoint endpoint{MIVORA_WIDEN(MIVORA_GATEWAY_HOST), MIVORA_GATEWAY_PORT, MIVORA_CONNECT_TIMEOUT_MS,
                                 MIVORA_READ_TIMEOUT_MS};
  return endpoint;
}

}  // namespace gateway
