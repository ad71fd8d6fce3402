# Recording plans and the OSD editor: the entry dialog's checks, the preview's percent and
# pixel table and drag bounds offscreen; the plan and OSD editors against orva-sim's camera
# (its state read back after every change); both editors on a real X server in both
# languages with screenshots under <build>/test-artifacts/settings/plans.
orva_gtest(settings_plans_dialogs_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/plans_dialogs_test.cpp
  LIBS orvacms_lib GUI NETNS none LABELS app settings)
target_include_directories(settings_plans_dialogs_test PRIVATE ${PROJECT_SOURCE_DIR}/tests/app)

orva_gtest(settings_plans_device_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/plans_device_test.cpp
  LIBS orvacms_lib orva_simprocess GUI NETNS lo LABELS app settings TIMEOUT 240)
target_include_directories(settings_plans_device_test PRIVATE ${PROJECT_SOURCE_DIR}/tests/app)

orva_gtest(settings_osd_device_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/plans_osd_device_test.cpp
  LIBS orvacms_lib orva_simprocess GUI NETNS lo LABELS app settings TIMEOUT 240)
target_include_directories(settings_osd_device_test PRIVATE ${PROJECT_SOURCE_DIR}/tests/app)

orva_gtest(settings_plans_screens_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/plans_screens_test.cpp
  LIBS orvacms_lib orva_simprocess GUI WHOLE NETNS lo LABELS app settings TIMEOUT 300
  WRAP ${PROJECT_SOURCE_DIR}/tests/e2e/with-xvfb)
target_include_directories(settings_plans_screens_test PRIVATE ${PROJECT_SOURCE_DIR}/tests/app)
