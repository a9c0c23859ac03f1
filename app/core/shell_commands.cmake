# The shell's commands of laws, help, support, outside programs, memory figures and the
# structure print, with the report writer on Qt's print support.
target_sources(MarovelionCore PRIVATE
  shell_commands.cpp shell_commands_help.cpp shell_commands_licence.cpp shell_commands_memory.cpp
  shell_commands_programs.cpp report_writer.cpp)
target_link_libraries(MarovelionCore PRIVATE Qt6::PrintSupport kv_xbase kv_fs)

kv_add_test(marovelion_shell_commands_test GUI
  SOURCES shell_commands_test.cpp report_writer_test.cpp
  LIBS marovelion_test_support MarovelionCore MV_Class kv_gui kv_fs kv_xbase kv_com Qt6::PrintSupport)
if(TARGET marovelion_shell_commands_test)
  add_dependencies(marovelion_shell_commands_test kv_shipped_tables)
  target_compile_definitions(marovelion_shell_commands_test PRIVATE
    KV_SHIPPED_TABLES_DIR="${PROJECT_BINARY_DIR}/data/tables")
endif()
