# The timeline, bubble and day picker, the pumps' pacing rule and the channel rule, offscreen
# under a fixed time zone (UTC+8 without summer time).
orva_gtest(replay_parts_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/parts_test.cpp
  LIBS orvacms_lib GUI NETNS none LABELS app replay ENV TZ=CST-8)
target_include_directories(replay_parts_test PRIVATE ${PROJECT_SOURCE_DIR}/tests/app)
