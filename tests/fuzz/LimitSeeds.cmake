# Seeds that sit just under and just over each bound of the reply parser and of
# Mivora.ini, written into the build tree at configure time: megabytes of filler
# need not live in the repository. The bounds are read from the headers that set
# them (http/Limits.h, gateway/IniFile.h), so a changed limit moves its seeds at the
# next configure. mivora_limit_seeds(<target> <dir>) writes the seeds of that target
# into <dir>; mivora_limit(<out> <name>) gives one bound.

set(_limit_headers ${PROJECT_SOURCE_DIR}/http/include/http/Limits.h
                   ${PROJECT_SOURCE_DIR}/gateway/include/gateway/IniFile.h)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_limit_headers})

# The value of `inline constexpr std::size_t <name> = <expression>;` in those headers.
function(mivora_limit out name)
  foreach(header ${_limit_headers})
    file(STRINGS ${header} line REGEX "constexpr std::size_t ${name} = ")
    if(line MATCHES "= ([0-9 *+()-]+)")
      math(EXPR value "${CMAKE_MATCH_1}")
      set(${out} ${value} PARENT_SCOPE)
      return()
    endif()
  endforeach()
  message(FATAL_ERROR "LimitSeeds.cmake: no ${name} in ${_limit_headers}")
endfunction()

# <count> copies of <unit>.
function(_seed_repeat out unit count)
  string(REPEAT "${unit}" ${count} text)
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Written when missing or of another size (the seeds are filler around a bound, so
# the size tells them apart).
function(_seed_write dir name content)
  string(LENGTH "${content}" size)
  if(EXISTS ${dir}/${name})
    file(SIZE ${dir}/${name} written)
    if(written EQUAL size)
      return()
    endif()
  endif()
  file(WRITE ${dir}/${name} "${content}")
endfunction()

# The reply parser: the first byte is the fuzz target's read size ("~", 126 bytes a
# read), then a reply.
function(_reply_seeds dir)
  mivora_limit(line_limit kMaxLineLength)
  mivora_limit(line_count kMaxHeaderLines)
  mivora_limit(head_limit kMaxHeaderBytes)
  mivora_limit(body_limit kMaxBodyBytes)
  set(ok "HTTP/1.1 200 OK\r\n")
  set(chunked "${ok}Transfer-Encoding: chunked\r\n\r\n")
  foreach(over 0 1)
    # A status line of the longest length, and one byte more.
    math(EXPR fill "${line_limit} - 13 + ${over}")
    _seed_repeat(reason "a" ${fill})
    _seed_write(${dir} status-line-${over} "~HTTP/1.1 200 ${reason}\r\nContent-Length: 2\r\n\r\nok")
    # A header line and a chunk-size line likewise.
    math(EXPR fill "${line_limit} - 3 + ${over}")
    _seed_repeat(value "h" ${fill})
    _seed_write(${dir} header-line-${over} "~${ok}X: ${value}\r\nContent-Length: 2\r\n\r\nok")
    math(EXPR fill "${line_limit} - 1 + ${over}")
    _seed_repeat(zeros "0" ${fill})
    _seed_write(${dir} chunk-size-line-${over} "~${chunked}${zeros}2\r\nok\r\n0\r\n\r\n")
    # The most head lines in all (status line included), and one more.
    math(EXPR count "${line_count} - 2 + ${over}")
    _seed_repeat(fields "X: y\r\n" ${count})
    _seed_write(${dir} header-count-${over} "~${ok}${fields}Content-Length: 2\r\n\r\nok")
    # Empty lines before the status line count as head lines too.
    math(EXPR count "${line_count} - 1 + ${over}")
    _seed_repeat(empty "\r\n" ${count})
    _seed_write(${dir} empty-lines-${over} "~${empty}${ok}\r\nok")
    # The most bytes of head lines (CR LF not counted), and one more: the status line
    # (15), header lines of 16000 ("X: " and 15997), one of the rest, Content-Length.
    _seed_repeat(value "h" 15997)
    math(EXPR full "(${head_limit} - 15 - 17 - 4) / 16000")
    _seed_repeat(fields "X: ${value}\r\n" ${full})
    math(EXPR rest "${head_limit} - 15 - ${full} * 16000 - 3 - 17 + ${over}")  # 17: "Content-Length: 2"
    _seed_repeat(last "r" ${rest})
    _seed_write(${dir} header-bytes-${over} "~${ok}${fields}Y: ${last}\r\nContent-Length: 2\r\n\r\nok")
    # A body of the longest length, and one byte more, by each framing.
    math(EXPR size "${body_limit} + ${over}")
    _seed_repeat(body "7" ${size})
    _seed_write(${dir} body-content-length-${over} "~${ok}Content-Length: ${size}\r\n\r\n${body}")
    _seed_write(${dir} body-close-${over} "~${ok}\r\n${body}")
    _seed_repeat(kib "5" 1024)
    _seed_repeat(chunks "400\r\n${kib}\r\n" 1024)
    set(extra "")
    if(over)
      set(extra "1\r\nx\r\n")
    endif()
    _seed_write(${dir} body-chunked-${over} "~${chunked}${chunks}${extra}0\r\n\r\n")
  endforeach()
endfunction()

# Mivora.ini of 1 MiB and of 1 MiB and a byte, the account first and then comment
# lines, or comment lines first and the account at the very end; and one whose
# account lies wholly beyond the first MiB.
function(_ini_seeds dir)
  mivora_limit(limit kMaxIniFileBytes)
  set(account "[GERAL]\r\nTIPO=TALVIREN\r\n[LOGIN]\r\nLOGIN=loja1\r\nSENHA=segredo\r\nFROM=Loja\r\n")
  set(comment "; a comment line of the customer's own\r\n")
  string(LENGTH "${account}" account_size)
  string(LENGTH "${comment}" comment_size)
  math(EXPR count "(${limit} - ${account_size}) / ${comment_size} - 1")
  _seed_repeat(comments "${comment}" ${count})
  math(EXPR filled "${account_size} + ${count} * ${comment_size}")
  foreach(over 0 1)
    math(EXPR pad "${limit} - ${filled} - 3 + ${over}")  # the last comment line: ";", the pad, CR LF
    _seed_repeat(last ";" ${pad})
    _seed_write(${dir} account-then-comments-${over} "${account}${comments};${last}\r\n")
    _seed_write(${dir} comments-then-account-${over} "${comments};${last}\r\n${account}")
  endforeach()
  math(EXPR pad "${limit} - ${filled} + ${account_size} - 3")
  _seed_repeat(last ";" ${pad})
  _seed_write(${dir} account-beyond-the-limit "${comments};${last}\r\n${account}")
endfunction()

function(mivora_limit_seeds target dir)
  file(MAKE_DIRECTORY ${dir})
  if(target STREQUAL "http_reply")
    _reply_seeds(${dir})
  elseif(target STREQUAL "ini")
    _ini_seeds(${dir})
  endif()
endfunction()
