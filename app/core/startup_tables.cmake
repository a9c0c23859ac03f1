# Directories, settings and global values; the start-up checks of the tables (reorganisation,
# data dictionary, update of the object databases). Included by CMakeLists.txt.
target_sources(MarovelionCore PRIVATE globals.cpp)
target_link_libraries(MarovelionCore PUBLIC kv_mvserver PRIVATE kv_sys)
# The start-up tests compile the few core sources they need, so that they run while other
# parts of the core are still being put together.
set(KV_CORE_STARTUP_SOURCES globals.cpp counter_table.cpp program_log.cpp language_texts.cpp path_functions.cpp)
kv_add_test(marovelion_globals_test
  SOURCES globals_test.cpp ${KV_CORE_STARTUP_SOURCES}
  LIBS marovelion_test_support MV_Class kv_std kv_fs kv_sys kv_mvserver kv_gui)

target_sources(MarovelionCore PRIVATE data_dictionary.cpp wdlg_update_objekt_dbs.cpp)
list(APPEND KV_CORE_STARTUP_SOURCES data_dictionary.cpp wdlg_update_objekt_dbs.cpp)
kv_add_test(marovelion_data_dictionary_test
  SOURCES data_dictionary_test.cpp ${KV_CORE_STARTUP_SOURCES}
  LIBS marovelion_test_support MV_Class kv_std kv_fs kv_sys kv_mvserver kv_gui)

target_sources(MarovelionCore PRIVATE reorganisation.cpp)
list(APPEND KV_CORE_STARTUP_SOURCES reorganisation.cpp)
kv_add_test(marovelion_reorganisation_test
  SOURCES reorganisation_test.cpp ${KV_CORE_STARTUP_SOURCES}
  LIBS marovelion_test_support MV_Class kv_std kv_fs kv_sys kv_mvserver kv_gui kv_xbase kv_dbfbuild)

target_sources(MarovelionCore PRIVATE object_db_update.cpp)
target_link_libraries(MarovelionCore PUBLIC MarovelionCatalogue)
list(APPEND KV_CORE_STARTUP_SOURCES object_db_update.cpp)
kv_add_test(marovelion_object_db_update_test
  SOURCES object_db_update_test.cpp ${KV_CORE_STARTUP_SOURCES}
  LIBS marovelion_test_support MarovelionCatalogue MV_Class kv_std kv_fs kv_sys kv_mvserver kv_gui kv_xbase kv_dbfbuild)

kv_add_test(marovelion_update_dialog_test GUI
  SOURCES wdlg_update_objekt_dbs_test.cpp ${KV_CORE_STARTUP_SOURCES}
  LIBS marovelion_test_support MarovelionCatalogue MV_Class kv_std kv_fs kv_sys kv_mvserver kv_gui kv_xbase)
