# The shipped build (the release preset): stripped, unused code dropped, and
# reproducible: two builds of one commit, in any two folders, are byte-identical.
option(MIVORA_RELEASE "Build as shipped: stripped, unused sections dropped, no paths or timestamps" OFF)

if(MIVORA_RELEASE)
  # Neither the checkout's nor the build folder's path ends up in an output.
  add_compile_options(-ffile-prefix-map=${CMAKE_SOURCE_DIR}/= -ffile-prefix-map=${CMAKE_BINARY_DIR}/=
                      -ffunction-sections -fdata-sections)
  add_link_options(-s -Wl,--gc-sections)
  if(WIN32)
    # The PE header's link time would differ on every build.
    add_link_options(-Wl,--no-insert-timestamp)
  endif()
endif()
