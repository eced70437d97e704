cmake_minimum_required(VERSION 3.25)

# Fails when the programs' code outside platform/ reaches the operating system
# itself instead of through the platform layer. It looks for the system's own
# headers, through which every direct call comes (<unistd.h>, <fcntl.h>,
# <poll.h>, <signal.h>, <csignal>, <dirent.h>, <dlfcn.h>, <grp.h>, <pwd.h>,
# <spawn.h>, <termios.h>, <netdb.h>, <ifaddrs.h>, <sys/...>, <linux/...>,
# <X11/...>, <netinet/...>, <arpa/...>), and for the calls that start, signal
# or end programs without one: system, popen, wxExecute, wxShell, wxKill and
# wxShutdown. Build-time tools, micro benchmarks and tests are not the
# programs and may set up what they need directly.
set(headers "(unistd|fcntl|poll|signal|dirent|dlfcn|grp|pwd|spawn|termios|netdb|ifaddrs)\\.h|csignal|(sys|linux|X11|netinet|arpa)/[^>]*")
set(calls system popen wxExecute wxShell wxKill wxShutdown)
set(program_folders common sysdesc harness controller standalone server)

set(offenders)
foreach(folder IN LISTS program_folders)
  file(GLOB_RECURSE sources LIST_DIRECTORIES false
    "${SOURCE_DIR}/${folder}/*.cpp" "${SOURCE_DIR}/${folder}/*.h" "${SOURCE_DIR}/${folder}/*.c")
  foreach(file IN LISTS sources)
    file(RELATIVE_PATH relative "${SOURCE_DIR}" "${file}")
    file(STRINGS "${file}" lines)
    foreach(line IN LISTS lines)
      # What follows "//" is a comment, not a call.
      string(REGEX REPLACE "//.*$" "" code "${line}")
      if(code MATCHES "^[ \t]*#[ \t]*include[ \t]*<(${headers})>")
        list(APPEND offenders "${relative}: <${CMAKE_MATCH_1}>")
      endif()
      foreach(call IN LISTS calls)
        if(code MATCHES "(^|[^A-Za-z0-9_.>])${call}[ \t]*\\(")
          list(APPEND offenders "${relative}: ${call}()")
        endif()
      endforeach()
    endforeach()
  endforeach()
endforeach()
include(${CMAKE_CURRENT_LIST_DIR}/SourceCheckReport.cmake)
report_offenders("${offenders}" "operating-system calls outside platform/"
  "the programs reach the operating system only through platform/")
