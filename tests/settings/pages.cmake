# The parameter page and its device dialogs (time, Wi-Fi, LAN) with their one-call workers.

# What the forms make of values (zone texts, LAN configurations, flip, Wi-Fi names and
# signal pictures): tables, no device.
orva_gtest(settings_pages_forms_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pages_forms_test.cpp
  LIBS orvacms_lib GUI NETNS none LABELS app settings)
target_include_directories(settings_pages_forms_test PRIVATE ${PROJECT_SOURCE_DIR}/tests/app)

# The page and dialogs against orva-sim's camera over the LAN road: every write seen by a
# fresh read of the camera, refusals put back and reported, silence, handle counts.
orva_gtest(settings_pages_device_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pages_device_test.cpp
  LIBS orvacms_lib orva_simprocess GUI NETNS lo LABELS app settings TIMEOUT 240)
target_include_directories(settings_pages_device_test PRIVATE ${PROJECT_SOURCE_DIR}/tests/app)

# Every page and dialog on a real X server in English and Chinese, screenshots under
# <build>/test-artifacts/settings/pages.
orva_gtest(settings_pages_screens_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pages_screens_test.cpp
  LIBS orvacms_lib orva_simprocess GUI WHOLE NETNS lo LABELS app settings TIMEOUT 300
  WRAP ${PROJECT_SOURCE_DIR}/tests/e2e/with-xvfb)
target_include_directories(settings_pages_screens_test PRIVATE ${PROJECT_SOURCE_DIR}/tests/app)
