# Run by the build before a library is compiled (ralvek_check_layers() in
# RalvekLibrary.cmake): stops the build when one of the library's sources
# includes a project header that belongs to a library it does not depend on.
#   cmake -DRULES=<build>/layers/<target>.cmake -DROOT=<source root> -P checklayers.cmake
include(${RULES})
set(faults)
foreach(source ${layer_sources})
  file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+\"")
  foreach(line ${includes})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*$" "\\1" header "${line}")
    if(DEFINED "forbidden_${header}")
      file(RELATIVE_PATH where ${ROOT} ${source})
      list(APPEND faults "  ${where} includes ${header}, which belongs to ${forbidden_${header}}")
    endif()
  endforeach()
endforeach()
if(faults)
  list(JOIN faults "\n" text)
  message(FATAL_ERROR "${layer_target} may include only its own headers and those of the libraries "
                      "its DEPS reach (a lower layer never includes a higher one):\n${text}")
endif()
