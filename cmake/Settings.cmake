# Build settings of the library: where the gateway is and how long to wait for it.
# One contract for every build; the test presets point the library at loopback.
set(MIVORA_GATEWAY_HOST "api.talviren.com.br" CACHE STRING "Host name of the SMS gateway")
set(MIVORA_GATEWAY_PORT 80 CACHE STRING "TCP port of the gateway (never written into the URL or Host header)")
set(MIVORA_CONNECT_TIMEOUT_MS 15000 CACHE STRING "Longest wait for the TCP connection, in milliseconds")
set(MIVORA_READ_TIMEOUT_MS 30000 CACHE STRING "Longest wait for the complete reply, in milliseconds")

if(NOT MIVORA_GATEWAY_HOST MATCHES "^[A-Za-z0-9.-]+$")
  message(FATAL_ERROR "MIVORA_GATEWAY_HOST must be a host name or an IPv4 address, not '${MIVORA_GATEWAY_HOST}'")
endif()
if(NOT MIVORA_GATEWAY_PORT MATCHES "^[0-9]+$" OR MIVORA_GATEWAY_PORT LESS 1 OR MIVORA_GATEWAY_PORT GREATER 65535)
  message(FATAL_ERROR "MIVORA_GATEWAY_PORT must be a TCP port (1-65535), not '${MIVORA_GATEWAY_PORT}'")
endif()
foreach(timeout MIVORA_CONNECT_TIMEOUT_MS MIVORA_READ_TIMEOUT_MS)
  if(NOT ${timeout} MATCHES "^[0-9]+$" OR ${timeout} LESS 1 OR ${timeout} GREATER 3600000)
    message(FATAL_ERROR "${timeout} must be a number of milliseconds (1-3600000), not '${${timeout}}'")
  endif()
endforeach()
