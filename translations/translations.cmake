# The application catalogue: translations/lan_zh_CN.ts (kept by hand, sorted by context
# and source text) compiled by lrelease; Qt's own Chinese catalogue merged from the
# installed qtbase and qtmultimedia catalogues (the installed qt_zh_CN.qm only points
# at them, which does not work from inside a resource file).

set(ORVA_TS_FILE ${CMAKE_CURRENT_LIST_DIR}/lan_zh_CN.ts)

function(orva_translation_resources out_qrc)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/catalogues)
  file(MAKE_DIRECTORY ${dir})
  get_target_property(_lrelease Qt5::lrelease IMPORTED_LOCATION)
  get_target_property(_lconvert Qt5::lconvert IMPORTED_LOCATION)
  get_target_property(_qmake Qt5::qmake IMPORTED_LOCATION)
  execute_process(COMMAND ${_qmake} -query QT_INSTALL_TRANSLATIONS
                  OUTPUT_VARIABLE _qttr OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(_qt_parts)
  foreach(_p qtbase_zh_CN.qm qtmultimedia_zh_CN.qm)
    if(EXISTS ${_qttr}/${_p})
      list(APPEND _qt_parts ${_qttr}/${_p})
    endif()
  endforeach()
  if(NOT _qt_parts)
    message(FATAL_ERROR "Qt's Chinese catalogues are missing (install qttranslations5-l10n)")
  endif()

  add_custom_command(OUTPUT ${dir}/lan_zh_CN.qm
    COMMAND ${_lrelease} -silent ${ORVA_TS_FILE} -qm ${dir}/lan_zh_CN.qm
    DEPENDS ${ORVA_TS_FILE} VERBATIM)
  add_custom_command(OUTPUT ${dir}/qt_zh_CN.qm
    COMMAND ${_lconvert} -o ${dir}/qt_zh_CN.qm ${_qt_parts}
    DEPENDS ${_qt_parts} VERBATIM)

  set(qrc ${dir}/catalogues.qrc)
  file(WRITE ${qrc}.in
    "<RCC>\n  <qresource prefix=\"/\">\n"
    "    <file alias=\"lan_zh_CN.qm\">${dir}/lan_zh_CN.qm</file>\n"
    "    <file alias=\"qt_zh_CN.qm\">${dir}/qt_zh_CN.qm</file>\n"
    "  </qresource>\n</RCC>\n")
  configure_file(${qrc}.in ${qrc} COPYONLY)
  set(${out_qrc} ${qrc} PARENT_SCOPE)
endfunction()
