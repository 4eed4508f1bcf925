# Prints the built-in gateway and waits as cmake/Settings.cmake gives them, in the
# form of the DLL's GatewayDefaults version string (boundary/Mivora.rc.in), for the
# package test to compare the shipped DLL with the settings file rather than with a
# build tree's cache.
#   cmake -DSETTINGS=cmake/Settings.cmake -P gateway-defaults.cmake
include(${SETTINGS})
execute_process(COMMAND ${CMAKE_COMMAND} -E echo "SERVIDOR=${MIVORA_GATEWAY_HOST}:${MIVORA_GATEWAY_PORT}; \
TIMEOUT_CONEXAO=${MIVORA_CONNECT_TIMEOUT_MS}; TIMEOUT_RESPOSTA=${MIVORA_READ_TIMEOUT_MS}")
