# Cloud replay against orva-sim's cloud and object store, offscreen, under a fixed time zone.
orva_gtest(replay_cloud_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/cloud_test.cpp
  LIBS orvacms_lib orva_simprocess GUI NETNS lo LABELS app replay TIMEOUT 180 ENV TZ=CST-8)
target_include_directories(replay_cloud_test PRIVATE ${PROJECT_SOURCE_DIR}/tests/app)
