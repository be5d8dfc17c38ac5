# glyftool's tests: each format's reader and writer on our own fixtures and
# on real fonts from Debian's packages checked with independent tools, the
# encodings and block plans, and the program's commands end to end (run
# through glyftool_test_support, which knows the program's path).
add_library(glyftool_test_support STATIC glyftool_test_support.cpp)
target_link_libraries(glyftool_test_support PUBLIC test_support glyftool_lib GTest::gtest)
target_compile_definitions(glyftool_test_support PRIVATE GLYFTOOL="$<TARGET_FILE:glyftool>")
add_dependencies(glyftool_test_support glyftool)

glyf_test(glyftool_text_formats_test glyftool_text_formats_test.cpp LIBS glyftool_lib)
glyf_test(glyftool_binary_formats_test glyftool_binary_formats_test.cpp LIBS glyftool_lib)
glyf_test(glyftool_encodings_test glyftool_encodings_test.cpp LIBS glyftool_lib)
# The real fonts' tests run independent tools and glyftool itself; the bitmap
# fonts' test reads glyftool's BDF with a reader of its own
# (bdf_reference_reader.h) against pcf2bdf, bdftopcf and psfgettable.
foreach(test glyftool_real_text_fonts_test glyftool_real_console_fonts_test glyftool_real_bitmap_fonts_test)
  glyf_test(${test} ${test}.cpp LIBS glyftool_lib)
  target_compile_definitions(${test} PRIVATE GLYFTOOL="$<TARGET_FILE:glyftool>")
  add_dependencies(${test} glyftool)
endforeach()
# The commands end to end; export-c's headers are compiled with gcc and g++,
# sheets and samples read back by ImageMagick (the golden sample in golden/),
# rasterize checked against otf2bdf and the PCF reader against pcf2bdf and
# bdftopcf.
glyf_test(glyftool_commands_test glyftool_commands_test.cpp LIBS glyftool_test_support)
# Writes failed one by one through the preloaded shim of the editors' tests.
target_compile_definitions(glyftool_commands_test PRIVATE WRITE_FAULT_SHIM="$<TARGET_FILE:write_fault_shim>")
add_dependencies(glyftool_commands_test write_fault_shim)
glyf_test(glyftool_firmware_test glyftool_firmware_test.cpp LIBS glyftool_test_support)
glyf_test(glyftool_pictures_test glyftool_pictures_test.cpp LIBS glyftool_test_support)
target_compile_definitions(glyftool_pictures_test PRIVATE GOLDEN_DIR="${CMAKE_CURRENT_SOURCE_DIR}/golden")
glyf_test(glyftool_outline_test glyftool_outline_test.cpp LIBS glyftool_test_support)
# SmallVector against std::vector, operation by operation.
glyf_test(glyftool_small_vector_test glyftool_small_vector_test.cpp LIBS glyftool_lib)
# The command line around the fonts: other formats, empty sources, WxH and
# UTF-8 readings, JSON, standard streams, devices and terminals.
glyf_test(glyftool_cli_test glyftool_cli_test.cpp LIBS glyftool_test_support)
# What convert makes of a font as a console font and as raw cells, its
# Unicode table read back by kbd's psfgettable.
glyf_test(glyftool_psf_output_test glyftool_psf_output_test.cpp LIBS glyftool_test_support)
# What every writer writes read back by glyftool, and output that never
# arrived (a full disk behind standard output, a sheet too large).
glyf_test(glyftool_outputs_test glyftool_outputs_test.cpp LIBS glyftool_test_support)
# The display libraries' fonts (Adafruit GFX, LVGL) compiled with gcc and g++
# and drawn by the libraries' rules against render --proportional, LVGL's
# checked glyph by glyph against lv_font_conv, which scripts/test installs
# with npm into build/npm; rasterize --fit on Debian's TrueType fonts.
glyf_test(glyftool_display_fonts_test glyftool_display_fonts_test.cpp LIBS glyftool_test_support)
target_compile_definitions(glyftool_display_fonts_test
  PRIVATE LV_FONT_CONV="${PROJECT_SOURCE_DIR}/build/npm/node_modules/.bin/lv_font_conv")
