# Warnings and sanitizer flags shared by every target of ours.
set(ORVA_WARNINGS -Wall -Wextra -Wno-unused-parameter)

# orva_target(<target>): our warnings, plus ASan/UBSan in a sanitizer build, plus the
# libFuzzer coverage instrumentation in a fuzz build.
function(orva_target tgt)
  target_compile_options(${tgt} PRIVATE ${ORVA_WARNINGS})
  if(ORVA_FUZZ)
    target_compile_options(${tgt} PRIVATE -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                                          -fno-sanitize-recover=undefined)
    target_link_options(${tgt} PUBLIC -fsanitize=address,undefined)
  elseif(ORVA_SANITIZE)
    target_compile_options(${tgt} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    target_link_options(${tgt} PUBLIC -fsanitize=address,undefined)
  endif()
endfunction()
