# The program's pictures, drawn as SVG under resources/icons/ and rendered at build time.
# Each entry: <resource name> <width> <height>. A ".jpg" name is rendered to PNG and then
# re-encoded; "loading.gif" is assembled from frames by resources/makegif.cmake. A name
# with blanks is quoted; its SVG has "_" for each blank.
set(ORVA_ICON_DIR ${CMAKE_CURRENT_LIST_DIR}/icons)
set(ORVA_ICONS
  01_03.png 24 24          # close (blue title bar)
  212.png 24 24            # security tab
  213.png 24 24            # parameter tab
  214.png 24 24            # storage tab
  basicconfig.png 48 48    # basic information tab
  edit.png 24 24           # edit a name
  editList.png 48 48       # parameter tab (blue bar)
  shield.png 48 48         # security tab (blue bar)
  storage.png 48 48        # storage tab (blue bar)
  title_min.png 24 24      # minimise (blue title bar)
  04_14.png 18 18          # add
  05_14.png 23 26          # default person
  06_17.png 18 18          # user centre
  10_26.png 200 200        # fallback avatar
  123_03.png 20 20         # cancel a share
  29_15.png 7 7            # drop-down arrow (sharing filter)
  22_03.png 30 23          # one view
  28_27.png 122 102        # cloud replay
  38_59.png 21 21          # praise
  40_64.png 21 19          # share
  41_67.png 24 7           # device menu
  42_32.png 20 20          # return
  43_07.png 320 180        # device picture
  45_01.png 116 115        # avatar placeholder
  45_02.png 30 22          # message centre
  45_03.png 15 20          # location mark
  45_04.png 30 30          # add device
  45_05.png 30 30          # device management
  45_06.png 30 30          # pictures
  45_07.png 30 30          # recordings
  45_08.png 30 30          # local devices
  45_09.png 20 20          # drop-down arrow (title bar menu, list kinds)
  45_10.png 24 24          # close button
  45_100.png 14 14         # small close (login strip)
  45_11.png 24 24          # minimise
  45_12.png 24 24          # maximise
  45_14.png 22 40          # strip left
  45_15.png 22 40          # strip right
  45_16.png 24 24          # close, hovered
  45_17.png 24 24          # minimise, hovered
  45_18.png 24 24          # maximise, hovered
  45_20.jpg 1920 80        # title strip ground
  45_21.png 160 160        # avatar ring
  45_23.png 1 230          # strip ground
  45_38.png 36 30          # entry menu
  45_34.png 62 71          # searched device picture
  45_37.png 38 38          # add the searched device
  45_41.png 30 25          # back
  45_42.png 24 24          # not collected
  45_43.png 24 24          # share
  45_44.png 24 24          # remove
  45_47.png 16 16          # full screen
  45_48.png 200 40         # alarm tab (Chinese)
  45_48_01.png 200 40      # alarm tab (English)
  45_49.png 200 40         # system tab, selected (Chinese)
  45_49_01.png 200 40      # system tab, selected (English)
  45_50.png 200 40         # alarm tab, selected (Chinese)
  45_50_01.png 200 40      # alarm tab, selected (English)
  45_51.png 200 40         # system tab (Chinese)
  45_51_01.png 200 40      # system tab (English)
  soundoff.png 24 24       # tile sound off
  stop.png 48 48           # replay stop
  resize.png 48 48         # replay full screen
  screenshoton.png 48 48   # replay snapshot
  close2.png 24 24         # day picker close
  soundopen.png 24 24      # tile sound on
  soundtalk.png 24 24      # tile sound on while talking
  talkoff.png 24 24        # tile talk off
  talkon.png 24 24         # tile talk on
  playstop.png 24 24       # tile stop
  configoff.png 24 24      # tile quality and flip
  37_40.png 24 24          # tile full screen
  45_52.png 24 24          # previous page
  45_53.png 24 24          # next page
  screenshotoff.png 24 24  # tile snapshot
  recordoff.png 24 24      # tile record
  sdreplay.png 24 24       # tile SD-card replay
  45_54.png 580 580        # crop shade
  45_55.png 30 30          # round avatar mask
  45_58.png 40 40          # information
  bBS.png 40 40            # checked tile button ground
  bBUS.png 40 40           # tile button ground
  z_FlapState00.png 22 22  # flip upright, other
  z_FlapState01.png 22 22  # flip upright, current
  z_FlapState10.png 22 22  # flip horizontal, other
  z_FlapState11.png 22 22  # flip horizontal, current
  z_FlapState20.png 22 22  # flip vertical, other
  z_FlapState21.png 22 22  # flip vertical, current
  z_FlapState30.png 22 22  # flip 180, other
  z_FlapState31.png 22 22  # flip 180, current
  46_47.png 240 135        # device placeholder
  50_27.jpg 320 370        # login ground
  FlapState31.png 32 32    # message page mark
  47_52.png 8 11           # location pin
  61_03.png 40 30          # four views
  62_03.png 40 30          # nine views
  dir.png 24 24            # folder
  exit.png 24 24           # leave full screen
  back.png 36 36           # page back
  bBUS2.png 32 32          # viewer close button ground
  br_left.png 40 80        # previous picture
  br_right.png 40 80       # next picture
  Del_pic.png 48 48        # delete picture
  "GT_fast backward.png" 32 32  # slower
  "GT_fast forward.png" 32 32   # faster
  GT_pause.png 32 32       # pause
  GT_play.png 32 32        # play
  local_play_but.png 100 100  # big play
  down2.png 32 32         # pan and tilt cursor
  left.png 32 32          # pan and tilt cursor
  leftdown2.png 32 32     # pan and tilt cursor
  leftup2.png 32 32       # pan and tilt cursor
  right.png 32 32         # pan and tilt cursor
  rightdown2.png 32 32    # pan and tilt cursor
  rightup2.png 32 32      # pan and tilt cursor
  up2.png 32 32           # pan and tilt cursor
  log_ti.png 92 18         # logo
  message.png 128 100      # empty list
  mobile_me.png 64 64      # window icon
  new.png 40 20            # not yet added
  offline.png 28 28        # offline mark
  online.png 24 24         # confirm
  pen.png 48 48            # edit
  wifi_d1.png 24 24        # Wi-Fi signal, weakest
  wifi_d2.png 24 24        # Wi-Fi signal
  wifi_d3.png 24 24        # Wi-Fi signal
  wifi_d4.png 24 24        # Wi-Fi signal
  wifi_d5.png 24 24        # Wi-Fi signal
  wifi_d6.png 24 24        # Wi-Fi signal, strongest
  refresh.png 36 36        # search again, refresh (shown smaller where it sits in 24)
  shareon.png 24 24        # share to
  yes.png 28 28            # added
  star_share.png 24 24     # collected
  top1.png 48 48           # user centre: account
  top2.png 48 48           # user centre: devices
  top3.png 48 48           # user centre: messages
  top4.png 48 48           # user centre: pictures
  top5.png 48 48           # user centre: recordings
  top6.png 48 48           # user centre: about
  star_unlike.png 51 50    # collect
  star_unshare.png 24 24   # not collected
  test_image.png 100 80    # maker logo placeholder
  tool_delete.png 24 24    # tile delete
  tool_alarm.png 70 70     # card toolbar: alarm messages
  tool_state.png 70 70     # card toolbar: device state
  tool_config.png 70 70    # card toolbar: device settings
  tool_share.png 70 70     # card toolbar: share
  113_02.png 32 32         # details panel open
  113_03.png 32 32         # details panel closed
  user.png 114 114         # user picture
  add.png 24 24            # add a recording plan
  buttonon.png 126 60      # switched on (shown at 42 x 20 and 58 x 55: the 42 x 20 shape, larger)
  buttonoff.png 126 60     # switched off
)

function(orva_icon_resources out_qrc)
  find_program(RSVG_CONVERT rsvg-convert REQUIRED)
  find_program(ORVA_FFMPEG ffmpeg REQUIRED)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/images)
  file(MAKE_DIRECTORY ${dir})
  set(entries)
  set(list ${ORVA_ICONS})
  list(LENGTH list n)
  math(EXPR last "${n} - 1")
  foreach(i RANGE 0 ${last} 3)
    math(EXPR iw "${i} + 1")
    math(EXPR ih "${i} + 2")
    list(GET list ${i} name)
    list(GET list ${iw} w)
    list(GET list ${ih} h)
    get_filename_component(base "${name}" NAME_WE)
    get_filename_component(ext "${name}" EXT)
    string(REPLACE " " "_" svgbase "${base}")
    set(svg ${ORVA_ICON_DIR}/${svgbase}.svg)
    if(ext STREQUAL ".png")
      add_custom_command(OUTPUT "${dir}/${name}"
        COMMAND ${RSVG_CONVERT} -w ${w} -h ${h} -f png -o "${dir}/${name}" ${svg}
        DEPENDS ${svg} VERBATIM)
    else()
      add_custom_command(OUTPUT ${dir}/${name}
        COMMAND ${RSVG_CONVERT} -w ${w} -h ${h} -f png -o ${dir}/${base}.src.png ${svg}
        COMMAND ${ORVA_FFMPEG} -loglevel error -y -i ${dir}/${base}.src.png -q:v 2 ${dir}/${name}
        DEPENDS ${svg} VERBATIM)
    endif()
    string(APPEND entries "    <file alias=\"${name}\">${dir}/${name}</file>\n")
  endforeach()

  add_custom_command(OUTPUT ${dir}/loading.gif
    COMMAND ${CMAKE_COMMAND} -DRSVG=${RSVG_CONVERT} -DFFMPEG=${ORVA_FFMPEG}
            -DTEMPLATE=${ORVA_ICON_DIR}/loading.svg.in -DWORK=${dir}/loading-frames
            -DOUT=${dir}/loading.gif -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/makegif.cmake
    DEPENDS ${ORVA_ICON_DIR}/loading.svg.in ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/makegif.cmake VERBATIM)
  string(APPEND entries "    <file alias=\"loading.gif\">${dir}/loading.gif</file>\n")

  set(qrc ${dir}/images.qrc)
  file(WRITE ${qrc}.in "<RCC>\n  <qresource prefix=\"/images\">\n${entries}  </qresource>\n</RCC>\n")
  configure_file(${qrc}.in ${qrc} COPYONLY)
  set(${out_qrc} ${qrc} PARENT_SCOPE)
endfunction()
