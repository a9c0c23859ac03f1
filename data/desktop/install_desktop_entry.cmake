# Writes the desktop entry at install time, when the installation's directory is known (it
# may be given on the command line: cmake --install BUILD --prefix DIR). Expects
# KV_DESKTOP_TEMPLATE, KV_DESKTOP_FILE (the entry's file name) and KV_DESKTOP_ICON_FILE (the
# icon's path below the prefix); the program and its data directory are DBK below the prefix.

# A value of a desktop entry: backslash, tab and line breaks escaped.
function(kv_desktop_string out value)
  string(REPLACE "\\" "\\\\" value "${value}")
  string(REPLACE "\t" "\\t" value "${value}")
  string(REPLACE "\n" "\\n" value "${value}")
  string(REPLACE "\r" "\\r" value "${value}")
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

get_filename_component(prefix "${CMAKE_INSTALL_PREFIX}" ABSOLUTE)
set(program "${prefix}/DBK/Marovelion")
# The Exec line's program, quoted so that a directory with blanks stays one word; within the
# quotes ", `, $ and \ are escaped, and % is doubled so that it is no field code.
set(quoted "${program}")
string(REPLACE "\\" "\\\\" quoted "${quoted}")
string(REPLACE "\"" "\\\"" quoted "${quoted}")
string(REPLACE "`" "\\`" quoted "${quoted}")
string(REPLACE "$" "\\$" quoted "${quoted}")
string(REPLACE "%" "%%" quoted "${quoted}")
kv_desktop_string(KV_DESKTOP_EXEC "\"${quoted}\"")
kv_desktop_string(KV_DESKTOP_TRYEXEC "${program}")
kv_desktop_string(KV_DESKTOP_PATH "${prefix}/DBK")
kv_desktop_string(KV_DESKTOP_ICON "${prefix}/${KV_DESKTOP_ICON_FILE}")

set(target "$ENV{DESTDIR}${prefix}/share/applications/${KV_DESKTOP_FILE}")
message(STATUS "Installing: ${target}")
configure_file("${KV_DESKTOP_TEMPLATE}" "${target}" @ONLY)
