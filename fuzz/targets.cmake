# The fuzz targets: one source each under fuzz/, its corpus under fuzz/corpus/<name>/, its
# reproducers of mended faults under fuzz/regressions/<name>/, its dictionary (text formats)
# at fuzz/dict/<name>.dict. Listed by the library they reach, which also names the area of
# their replay test. (The scripts read the lists from here: keep each on one line.)
set(ORVA_FUZZ_PLATFORM_TARGETS rpc_frame platmsg lansearch devmsg media_assembly https_reply cloud_reply querya cloudrec push)
set(ORVA_FUZZ_MEDIA_TARGETS mp4_reader mp4_params mp4_twopass audio_codecs recorder mp4_repair)
# The local media library's readers of its folders (Qt Core, no widgets).
set(ORVA_FUZZ_LIBRARY_TARGETS media_files)
set(ORVA_FUZZ_LIBRARY_SOURCES ${CMAKE_CURRENT_LIST_DIR}/../src/app/core/media/mediafiles.cpp)
