# Both replay dialogs on a real X server in English and Chinese, with screenshots under
# <build>/test-artifacts/replay (one server for the whole binary).
orva_gtest(replay_screens_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/screens_test.cpp
  LIBS orvacms_lib orva_simprocess GUI WHOLE NETNS lo LABELS app replay TIMEOUT 300 ENV TZ=CST-8
  WRAP ${PROJECT_SOURCE_DIR}/tests/e2e/with-xvfb)
target_include_directories(replay_screens_test PRIVATE ${PROJECT_SOURCE_DIR}/tests/app)
