# The device settings shell: the settings dialogs, the security and storage pages, rename
# and the notification switch against orva-sim (cloud and a camera on loopback).
orva_gtest(settings_shell_dialogs_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/shell_dialogs_test.cpp
  LIBS orvacms_lib orva_simprocess GUI NETNS lo LABELS app settings TIMEOUT 240)
target_include_directories(settings_shell_dialogs_test PRIVATE ${PROJECT_SOURCE_DIR}/tests/app ${CMAKE_CURRENT_LIST_DIR})

# The same dialogs on a real X server in both languages, with screenshots under
# <build>/test-artifacts/settings/shell (one server for the whole binary).
orva_gtest(settings_shell_screens_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/shell_screens_test.cpp
  LIBS orvacms_lib orva_simprocess GUI WHOLE NETNS lo LABELS app settings TIMEOUT 300
  WRAP ${PROJECT_SOURCE_DIR}/tests/e2e/with-xvfb)
target_include_directories(settings_shell_screens_test PRIVATE ${PROJECT_SOURCE_DIR}/tests/app ${CMAKE_CURRENT_LIST_DIR})

# The real program against orva-sim (demo cloud here, LAN cameras in the LAN peer
# namespace): the settings dialog of a LAN camera, saving, renaming and a dropped session.
orva_gtest(settings_shell_e2e_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/shell_e2e_test.cpp ${PROJECT_SOURCE_DIR}/tests/e2e/programdriver.cpp
  LIBS orvacms_lib orva_simprocess GUI NETNS lan LABELS app settings e2e TIMEOUT 300
  WRAP ${PROJECT_SOURCE_DIR}/tests/e2e/with-xvfb ${PROJECT_SOURCE_DIR}/tests/e2e/with-keyring)
target_compile_definitions(settings_shell_e2e_test PRIVATE ORVA_CMS_BINARY="$<TARGET_FILE:orvacms>")
target_include_directories(settings_shell_e2e_test PRIVATE ${PROJECT_SOURCE_DIR}/tests/app ${PROJECT_SOURCE_DIR}/tests/e2e)
add_dependencies(settings_shell_e2e_test orvacms)
