# Shared build conventions of the tree.

set(KV_WARNINGS -Wall -Wextra)

# The Qt Core and standard headers that nearly every source includes (and a test's GoogleTest),
# precompiled instead of parsed once a source: they are about two fifths of what compiling a
# source costs (a test source of the xbase tests: 5.8 s without, 1.3 s with). The header is made
# once for all the libraries and once for all the tests, in two targets of nothing else
# (kv_library_pch, kv_test_pch), and every library and test takes it from there
# (REUSE_FROM): clang takes a header made with the same options, whatever further macros and
# include directories the target has. A program of KV_PCH_FROM sources or more makes one of its
# own (its code is position-independent as an executable's, which a library's header is not).
# <QObject> brings Qt's keywords (signals, slots) into every source, which GLib's headers do
# not survive: a library linked to GLib (kv_xdg) takes none.
option(KORVALIN_PCH "Precompile the common headers" ON)
set(KV_PCH_FROM 5)
set(KV_PCH_HEADERS <QByteArray> <QList> <QObject> <QString> <QStringList> <QVariant>
    <algorithm> <cstdint> <functional> <map> <memory> <optional> <string> <vector>)
# Test sources are compiled without optimisation (see kv_add_test) and see Qt's texts printed.
set(KV_TEST_OPTIONS ${KV_WARNINGS} -O0 "SHELL:-include ${PROJECT_SOURCE_DIR}/platform/testing/qt_printers.h")

function(kv_precompile name)
  foreach(header ${ARGN})
    target_precompile_headers(${name} PRIVATE "$<$<COMPILE_LANGUAGE:CXX>:${header}>")
  endforeach()
endfunction()

if(KORVALIN_PCH)
  set(donor_source ${CMAKE_BINARY_DIR}/kv_pch_donor.cpp)
  file(CONFIGURE OUTPUT ${donor_source} CONTENT "// The common headers are precompiled beside this empty source.\n")
  add_library(kv_library_pch OBJECT ${donor_source})
  set_target_properties(kv_library_pch PROPERTIES AUTOMOC OFF)
  target_compile_options(kv_library_pch PRIVATE ${KV_WARNINGS})
  target_link_libraries(kv_library_pch PRIVATE Qt6::Core)
  kv_precompile(kv_library_pch ${KV_PCH_HEADERS})
  if(KORVALIN_BUILD_TESTS)
    add_library(kv_test_pch OBJECT ${donor_source})
    set_target_properties(kv_test_pch PROPERTIES POSITION_INDEPENDENT_CODE ON AUTOMOC OFF)
    target_compile_options(kv_test_pch PRIVATE ${KV_TEST_OPTIONS})
    target_link_libraries(kv_test_pch PRIVATE GTest::gtest GTest::gmock Qt6::Core)
    kv_precompile(kv_test_pch ${KV_PCH_HEADERS} <gtest/gtest.h>)
  endif()
endif()

# A program of KV_PCH_FROM sources or more precompiles the headers for itself.
function(kv_use_pch name sources)
  set(compiled ${sources})
  list(FILTER compiled INCLUDE REGEX "\\.cpp$")
  list(LENGTH compiled count)
  if(KORVALIN_PCH AND count GREATER_EQUAL KV_PCH_FROM)
    kv_precompile(${name} ${KV_PCH_HEADERS} ${ARGN})
  endif()
endfunction()

# Called at the end of the configuration, when the rooms of a library have added their
# sources and libraries: a library that is not linked to GLib takes the libraries' header.
function(kv_library_takes_pch name)
  get_target_property(libraries ${name} LINK_LIBRARIES)
  if(NOT "PkgConfig::GIO" IN_LIST libraries)
    target_precompile_headers(${name} REUSE_FROM kv_library_pch)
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
  if(KORVALIN_PCH)
    # (A deferred call reads its variables when it runs: the name goes in as text.)
    cmake_language(EVAL CODE
      "cmake_language(DEFER DIRECTORY [[${PROJECT_SOURCE_DIR}]] CALL kv_library_takes_pch [[${name}]])")
  endif()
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

# kv_test_time_limit(<out_var> <seconds>) — the object that gives the test main its limit. One
# object serves every test of the same limit (there are a handful of limits): a source of its
# own for each of a hundred tests cost the build a compiler start each.
function(kv_test_time_limit out seconds)
  set(target kv_test_time_limit_${seconds})
  if(NOT TARGET ${target})
    set(source ${CMAKE_BINARY_DIR}/test_time_limits/limit_${seconds}.cpp)
    file(CONFIGURE OUTPUT ${source}
         CONTENT "namespace testing_env { extern const int kTestTimeLimitSeconds = ${seconds}; }\n")
    add_library(${target} OBJECT ${source})
    set_target_properties(${target} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
    # It includes nothing: loading the precompiled header would cost more than compiling it.
    set_source_files_properties(${source} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  endif()
  set(${out} ${target} PARENT_SCOPE)
endfunction()

# kv_add_test(<name> SOURCES ... [LIBS ...] [GUI] [OWN_PROCESS] [RESOURCE_LOCK lock] [TIMEOUT s])
# A GoogleTest executable whose cases are registered with CTest one by one. The test main
# gives every test process its own session bus and temporary registry and configuration
# directory; GUI tests get a QApplication on the offscreen platform. One lock at most:
# gtest_discover_tests flattens its PROPERTIES, so CTest would keep the first of several
# locks and drop the rest without a word.
#
# CI runs every test program whole (scripts/run_test_programs_whole.sh), and through CTest, a
# process for each case, only the cases that need a process of their own: OWN_PROCESS marks a
# program whose cases check what a test process is given when it starts (its environment, its
# session bus), which a case that runs after others in one process cannot show. Their cases
# carry the CTest label "own_process" (`ctest -L own_process`); every case can still be run
# alone through CTest by its name.
function(kv_add_test name)
  if(NOT KORVALIN_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "GUI;OWN_PROCESS" "TIMEOUT;RESOURCE_LOCK" "SOURCES;LIBS" ${ARGN})
  if(T_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "kv_add_test(${name}): unknown arguments ${T_UNPARSED_ARGUMENTS} (one RESOURCE_LOCK at most)")
  endif()
  add_executable(${name} ${T_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  # Qt's texts print readably in failed assertions. Test sources are compiled without
  # optimisation: they were half of what a build compiled and twice as slow to compile
  # optimised, and the code they test keeps the optimisation of its libraries.
  target_compile_options(${name} PRIVATE ${KV_TEST_OPTIONS})
  if(T_GUI)
    target_link_libraries(${name} PRIVATE ${T_LIBS} kv_gui_test_main)
  else()
    target_link_libraries(${name} PRIVATE ${T_LIBS} kv_test_main)
  endif()
  if(KORVALIN_PCH)
    target_precompile_headers(${name} REUSE_FROM kv_test_pch)
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  kv_test_time_limit(limit_target ${T_TIMEOUT})
  # The test main reports a hanging test some time before CTest's limit ends it. (Not through
  # ENVIRONMENT: gtest_discover_tests flattens PROPERTIES, so a property value holds no list.)
  target_link_libraries(${name} PRIVATE ${limit_target})
  set(props TIMEOUT ${T_TIMEOUT} ENVIRONMENT QT_QPA_PLATFORM=offscreen)
  if(T_OWN_PROCESS)
    list(APPEND props LABELS own_process)
  endif()
  if(T_RESOURCE_LOCK)
    list(APPEND props RESOURCE_LOCK ${T_RESOURCE_LOCK})
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES ${props})
endfunction()

# The fuzz targets (clang's libFuzzer), built with -DKORVALIN_BUILD_FUZZ=ON and clang
# (scripts/fuzz.sh runs them). Each is its own instrumented copy of the sources it reads
# through, so that it needs nothing else of the tree; undefined behaviour stops a target as a
# memory fault does, so that the run reports it.
set(KV_FUZZ_FLAGS -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all)
if(KORVALIN_BUILD_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  set(KV_FUZZ ON)
else()
  set(KV_FUZZ OFF)
endif()

# kv_add_fuzz_target(name SOURCES ... [LIBS ...]): a fuzz target of those sources (or object
# libraries' $<TARGET_OBJECTS:...>), compiled and linked with the fuzz flags.
function(kv_add_fuzz_target name)
  cmake_parse_arguments(FUZZ "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${FUZZ_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${KV_WARNINGS} ${KV_FUZZ_FLAGS})
  target_link_options(${name} PRIVATE ${KV_FUZZ_FLAGS})
  target_link_libraries(${name} PRIVATE ${FUZZ_LIBS})
endfunction()
