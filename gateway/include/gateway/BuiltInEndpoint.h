#pragma once
// The gateway this build of the library talks to, over http or https, and how long
// it waits for it: fixed when the library is built (cmake/Settings.cmake).
#include "http/Endpoint.h"

namespace gateway {

const http::Endpoint& GatewayEndpoint();

}  // namespace gateway
