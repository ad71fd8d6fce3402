# cmake -DRSVG=... -DFFMPEG=... -DTEMPLATE=loading.svg.in -DWORK=dir -DOUT=loading.gif -P makegif.cmake
# The busy animation: five dots, a bright one running left to right with a fading tail.
# Each frame is the template with @O0@..@O4@ replaced by the dots' colours (solid: a GIF
# keeps only fully clear or fully opaque pixels).
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(READ ${TEMPLATE} tpl)
set(levels "#2A8DF5" "#7DB8F8" "#A9D0FA" "#C9E1FC" "#C9E1FC")
foreach(f RANGE 0 9)
  set(svg "${tpl}")
  foreach(d RANGE 0 4)
    # Frames 0-4 run the bright dot across; 5-9 keep the tail fading on the right.
    math(EXPR age "(${f} - ${d} + 10) % 10")
    if(age GREATER 4)
      set(o "#C9E1FC")
    else()
      list(GET levels ${age} o)
    endif()
    string(REPLACE "@O${d}@" "${o}" svg "${svg}")
  endforeach()
  set(num "0${f}")
  file(WRITE ${WORK}/frame${num}.svg "${svg}")
  execute_process(COMMAND ${RSVG} -w 100 -h 20 -f png -o ${WORK}/frame${num}.png ${WORK}/frame${num}.svg
                  RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "rsvg-convert failed on frame ${f}")
  endif()
endforeach()
execute_process(
  COMMAND ${FFMPEG} -loglevel error -y -framerate 10 -i ${WORK}/frame%02d.png
          -filter_complex "[0:v]split[a][b];[a]palettegen=reserve_transparent=1[p];[b][p]paletteuse=alpha_threshold=128"
          -loop 0 ${OUT}
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "ffmpeg could not assemble ${OUT}")
endif()
