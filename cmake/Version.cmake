# The version one build carries, in the DLL's version strings, sendsms --version and
# the package's name. The commit tagged v<version> gives the version alone; any other
# commit gives <version>-dev+g<its first 12 hex digits>, with ".dirty" after it when
# tracked files differ from that commit; a source tree outside git gives
# <version>-dev+outside-git. One commit therefore always gives the same text.
#   As a script: cmake -DVERSION=1.0.0 -DSOURCE_DIR=DIR -P cmake/Version.cmake

function(mivora_version_string version source_dir out_var)
  find_program(MIVORA_GIT git)
  set(result "${version}-dev+outside-git")
  if(MIVORA_GIT)
    execute_process(COMMAND ${MIVORA_GIT} -C ${source_dir} rev-parse --show-toplevel
                    OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE failed)
    file(REAL_PATH "${source_dir}" source_real)
    if(NOT failed AND EXISTS "${top}")
      file(REAL_PATH "${top}" top_real)
    endif()
    # Only the project's own repository names the build, not one the tree sits inside.
    if(NOT failed AND top_real STREQUAL source_real)
      execute_process(COMMAND ${MIVORA_GIT} -C ${source_dir} rev-parse --verify -q HEAD
                      OUTPUT_VARIABLE head OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE no_head)
      execute_process(COMMAND ${MIVORA_GIT} -C ${source_dir} rev-parse --verify -q "refs/tags/v${version}^{commit}"
                      OUTPUT_VARIABLE tagged OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE no_tag)
      execute_process(COMMAND ${MIVORA_GIT} -C ${source_dir} status --porcelain --untracked-files=no
                      OUTPUT_VARIABLE changes OUTPUT_STRIP_TRAILING_WHITESPACE)
      if(no_head)
        set(result "${version}-dev+no-commit")
      else()
        set(dirty "")
        if(NOT changes STREQUAL "")
          set(dirty ".dirty")
        endif()
        if(NOT no_tag AND tagged STREQUAL head AND dirty STREQUAL "")
          set(result "${version}")
        else()
          string(SUBSTRING "${head}" 0 12 short)
          set(result "${version}-dev+g${short}${dirty}")
        endif()
      endif()
    endif()
  endif()
  set(${out_var} "${result}" PARENT_SCOPE)
endfunction()

# Configure again when HEAD moves or a tag is made, so the version follows the commit.
function(mivora_watch_git source_dir)
  if(NOT MIVORA_GIT)
    return()
  endif()
  foreach(name HEAD packed-refs)
    execute_process(COMMAND ${MIVORA_GIT} -C ${source_dir} rev-parse --git-path ${name}
                    WORKING_DIRECTORY ${source_dir} OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    list(APPEND watched ${path})
  endforeach()
  execute_process(COMMAND ${MIVORA_GIT} -C ${source_dir} symbolic-ref -q HEAD
                  OUTPUT_VARIABLE branch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(branch)
    execute_process(COMMAND ${MIVORA_GIT} -C ${source_dir} rev-parse --git-path ${branch}
                    WORKING_DIRECTORY ${source_dir} OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    list(APPEND watched ${path})
  endif()
  foreach(path IN LISTS watched)
    if(NOT IS_ABSOLUTE "${path}")
      set(path "${source_dir}/${path}")
    endif()
    if(EXISTS "${path}")
      set_property(DIRECTORY ${source_dir} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${path}")
    endif()
  endforeach()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  mivora_version_string("${VERSION}" "${SOURCE_DIR}" text)
  execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${text}")
endif()
