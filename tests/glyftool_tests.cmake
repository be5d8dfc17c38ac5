# glyftool's tests: each format's reader and writer on our own fixtures and
# on real fonts from Debian's packages checked with independent tools, the
# encodings and block plans, and the program's commands end to end (its path
# given as GLYFTOOL).
glyf_test(glyftool_text_formats_test glyftool_text_formats_test.cpp LIBS glyftool_lib)
glyf_test(glyftool_binary_formats_test glyftool_binary_formats_test.cpp LIBS glyftool_lib)
glyf_test(glyftool_encodings_test glyftool_encodings_test.cpp LIBS glyftool_lib)
foreach(test glyftool_commands_test glyftool_real_text_fonts_test glyftool_real_console_fonts_test)
  glyf_test(${test} ${test}.cpp LIBS glyftool_lib)
  target_compile_definitions(${test} PRIVATE GLYFTOOL="$<TARGET_FILE:glyftool>")
  add_dependencies(${test} glyftool)
endforeach()
# export-c's headers are compiled by the test with gcc and g++.
glyf_test(glyftool_firmware_test glyftool_firmware_test.cpp LIBS glyftool_lib)
target_compile_definitions(glyftool_firmware_test PRIVATE GLYFTOOL="$<TARGET_FILE:glyftool>")
add_dependencies(glyftool_firmware_test glyftool)
# Sheets and text samples, read back by ImageMagick; the golden sample in golden/.
glyf_test(glyftool_pictures_test glyftool_pictures_test.cpp LIBS glyftool_lib)
target_compile_definitions(glyftool_pictures_test PRIVATE GLYFTOOL="$<TARGET_FILE:glyftool>"
                           GOLDEN_DIR="${CMAKE_CURRENT_SOURCE_DIR}/golden")
add_dependencies(glyftool_pictures_test glyftool)
# rasterize against otf2bdf and the PCF reader against pcf2bdf and bdftopcf.
glyf_test(glyftool_outline_test glyftool_outline_test.cpp LIBS glyftool_lib)
target_compile_definitions(glyftool_outline_test PRIVATE GLYFTOOL="$<TARGET_FILE:glyftool>")
add_dependencies(glyftool_outline_test glyftool)
