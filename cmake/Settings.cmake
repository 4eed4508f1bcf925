# Build settings of the library: where the gateway is and how long to wait for it.
# One contract for every build; the test presets point the library at loopback.
set(MIVORA_GATEWAY_HOST "api.talviren.com.br" CACHE STRING "Host name of the SMS gateway")
set(MIVORA_GATEWAY_PORT 80 CACHE STRING "TCP port of the gateway (never written into the URL or Host header)")
set(MIVORA_CONNECT_TIMEOUT_MS 15000 CACHE STRING "Longest wait for the TCP connection, in milliseconds")
set(MIVORA_READ_TIMEOUT_MS 30000 CACHE STRING "Longest wait for the complete reply, in milliseconds")
