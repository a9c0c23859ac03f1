# Shared build conventions of the tree.

set(KV_WARNINGS -Wall -Wextra)

# The Qt Core and standard headers that nearly every source includes (and a test's GoogleTest),
# precompiled once a target instead of parsed once a source: they are about two fifths of what
# compiling a source costs, and making the header costs about as much as one source, so only a
# target of KV_PCH_FROM sources or more gets one. kv_use_pch(<target> <sources> [headers]).
# <QObject> brings Qt's keywords (signals, slots) into every source of such a target, which
# GLib's headers do not survive: a library on GLib stays below the threshold (kv_xdg).
option(KORVALIN_PCH "Precompile the common headers of the larger targets" ON)
set(KV_PCH_FROM 5)
set(KV_PCH_HEADERS <QByteArray> <QList> <QObject> <QString> <QStringList> <QVariant>
    <algorithm> <cstdint> <functional> <map> <memory> <optional> <string> <vector>)
function(kv_use_pch name sources)
  set(compiled ${sources})
  list(FILTER compiled INCLUDE REGEX "\\.cpp$")
  list(LENGTH compiled count)
  if(KORVALIN_PCH AND count GREATER_EQUAL KV_PCH_FROM)
    foreach(header ${KV_PCH_HEADERS} ${ARGN})
      target_precompile_headers(${name} PRIVATE "$<$<COMPILE_LANGUAGE:CXX>:${header}>")
    endforeach()
  endif()
endfunction()

# kv_add_library(<name> [SHARED|STATIC|INTERFACE] SOURCES ... [PUBLIC_LIBS ...] [PRIVATE_LIBS ...])
# Every library of ours is a shared object unless told otherwise, so process-wide state
# (the named global store, the log, the registry cache) exists once per process.
function(kv_add_library name)
  cmake_parse_arguments(L "STATIC;INTERFACE" "OUTPUT_NAME" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  if(L_INTERFACE)
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${L_PUBLIC_LIBS})
    return()
  endif()
  if(L_STATIC)
    add_library(${name} STATIC ${L_SOURCES})
  else()
    add_library(${name} SHARED ${L_SOURCES})
    install(TARGETS ${name} LIBRARY DESTINATION ${KV_DBK})
  endif()
  if(L_OUTPUT_NAME)
    set_target_properties(${name} PROPERTIES OUTPUT_NAME ${L_OUTPUT_NAME})
  endif()
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${KV_WARNINGS})
  target_link_libraries(${name} PUBLIC ${L_PUBLIC_LIBS} PRIVATE ${L_PRIVATE_LIBS})
  kv_use_pch(${name} "${L_SOURCES}")
endfunction()

# kv_add_program(<name> SOURCES ... [LIBS ...]) — a program installed into DBK.
function(kv_add_program name)
  cmake_parse_arguments(P "NO_INSTALL" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${P_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${KV_WARNINGS})
  target_link_libraries(${name} PRIVATE ${P_LIBS})
  kv_use_pch(${name} "${P_SOURCES}")
  if(NOT P_NO_INSTALL)
    install(TARGETS ${name} RUNTIME DESTINATION ${KV_DBK})
  endif()
endfunction()

# kv_add_test(<name> SOURCES ... [LIBS ...] [GUI] [RESOURCE_LOCK lock] [TIMEOUT s])
# A GoogleTest executable whose cases are registered with CTest one by one. The test main
# gives every test process its own session bus and temporary registry and configuration
# directory; GUI tests get a QApplication on the offscreen platform. One lock at most:
# gtest_discover_tests flattens its PROPERTIES, so CTest would keep the first of several
# locks and drop the rest without a word.
function(kv_add_test name)
  if(NOT KORVALIN_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "GUI" "TIMEOUT;RESOURCE_LOCK" "SOURCES;LIBS" ${ARGN})
  if(T_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "kv_add_test(${name}): unknown arguments ${T_UNPARSED_ARGUMENTS} (one RESOURCE_LOCK at most)")
  endif()
  add_executable(${name} ${T_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  # Qt's texts print readably in failed assertions. Test sources are compiled without
  # optimisation: they were half of what a build compiled and twice as slow to compile
  # optimised, and the code they test keeps the optimisation of its libraries.
  target_compile_options(${name} PRIVATE ${KV_WARNINGS} -O0
    "SHELL:-include ${PROJECT_SOURCE_DIR}/platform/testing/qt_printers.h")
  if(T_GUI)
    target_link_libraries(${name} PRIVATE ${T_LIBS} kv_gui_test_main)
  else()
    target_link_libraries(${name} PRIVATE ${T_LIBS} kv_test_main)
  endif()
  kv_use_pch(${name} "${T_SOURCES}" <gtest/gtest.h>)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  # The test main reports a hanging test some time before CTest's limit ends it. (Not through
  # ENVIRONMENT: gtest_discover_tests flattens PROPERTIES, so a property value holds no list.)
  set(limit_source ${CMAKE_CURRENT_BINARY_DIR}/${name}_time_limit.cpp)
  file(CONFIGURE OUTPUT ${limit_source}
       CONTENT "namespace testing_env { extern const int kTestTimeLimitSeconds = ${T_TIMEOUT}; }\n")
  target_sources(${name} PRIVATE ${limit_source})
  set(props TIMEOUT ${T_TIMEOUT} ENVIRONMENT QT_QPA_PLATFORM=offscreen)
  if(T_RESOURCE_LOCK)
    list(APPEND props RESOURCE_LOCK ${T_RESOURCE_LOCK})
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES ${props})
endfunction()
