/*
 * Builds the endpoint from the build's constants on the first call; later calls get the same
 * unchanging object.
 */
#include "gateway/BuiltInEndpoint.h"

#include "gateway/BuildSettings.h"

namespace gateway {

const http::Endpoint& GatewayEndpoint() {
  static const http::Endpoint endpoint{std::string(kBuiltInHost), kBuiltInPort, kBuiltInConnectTimeoutMs,
                                       kBuiltInReadTimeoutMs, kBuiltInScheme};
  return endpoint;
}

}  // namespace gateway
