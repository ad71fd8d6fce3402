# The one-line text dialog: what reaches the caller's string after OK, Return, Cancel and
# Esc, offscreen, no device.
orva_gtest(settings_input_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/input_test.cpp
  LIBS orvacms_lib GUI NETNS none LABELS app settings)
target_include_directories(settings_input_test PRIVATE ${PROJECT_SOURCE_DIR}/tests/app)
