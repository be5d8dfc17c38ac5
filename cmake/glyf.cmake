# The project's CMake functions: a program, with its window and headless
# executables, in one call; a test in one call.
#
#   glyf_program(NAME ENTRY SOURCE...)
#     builds NAME_program (the sources, linked with the core), and from it
#     NAME (the SDL2 window) and NAME-headless (driven by a script), both of
#     whose mains start ENTRY, the program's `int ENTRY(int argc, char** argv)`.
#     Built with Emscripten (web/), it makes NAME.js and NAME.wasm instead: a
#     module factory named after the program (Slimglyf, Wideglyf) whose
#     GlyfRun(FONT) runs ENTRY on a font in the module's memory file system,
#     over the web backend (the target web_backend, which the web build
#     defines). The browser gets control at every pointer read through
#     Asyncify, so the program's loop stays as it is.
#
#   glyf_test(NAME SOURCE... [LIBS LIBRARY...])
#     a GoogleTest binary of the sources, linked with the test helpers and
#     the libraries, its tests found by CTest; the headless programs' paths
#     are given as SLIMGLYF_HEADLESS and WIDEGLYF_HEADLESS; its tests carry
#     the label of their folder (ctest -L glyftool).
set(GLYF_CMAKE_DIR ${CMAKE_CURRENT_LIST_DIR})

function(glyf_program name entry)
  add_library(${name}_program STATIC ${ARGN})
  target_link_libraries(${name}_program PUBLIC core)
  target_include_directories(${name}_program PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  set(GLYF_PROGRAM ${name})
  set(GLYF_ENTRY ${entry})
  if(EMSCRIPTEN)
    glyf_web_program(${name})
    return()
  endif()
  foreach(backend window headless)
    configure_file(${GLYF_CMAKE_DIR}/${backend}_main.cpp.in ${CMAKE_CURRENT_BINARY_DIR}/${name}_${backend}_main.cpp
                   @ONLY)
  endforeach()
  add_executable(${name} ${CMAKE_CURRENT_BINARY_DIR}/${name}_window_main.cpp)
  target_link_libraries(${name} PRIVATE ${name}_program sdl_backend)
  add_executable(${name}-headless ${CMAKE_CURRENT_BINARY_DIR}/${name}_headless_main.cpp)
  target_link_libraries(${name}-headless PRIVATE ${name}_program headless_backend)
endfunction()

# The web's NAME.js and NAME.wasm, for glyf_program.
function(glyf_web_program name)
  configure_file(${GLYF_CMAKE_DIR}/web_main.cpp.in ${CMAKE_CURRENT_BINARY_DIR}/${name}_web_main.cpp @ONLY)
  add_executable(${name} ${CMAKE_CURRENT_BINARY_DIR}/${name}_web_main.cpp)
  target_link_libraries(${name} PRIVATE ${name}_program web_backend)
  string(SUBSTRING ${name} 0 1 first)
  string(TOUPPER ${first} first)
  string(SUBSTRING ${name} 1 -1 rest)
  target_link_options(${name} PRIVATE
    -sMODULARIZE=1 -sEXPORT_NAME=${first}${rest} -sENVIRONMENT=web -sINVOKE_RUN=0
    -sASYNCIFY=1 -sASYNCIFY_STACK_SIZE=65536 -sALLOW_MEMORY_GROWTH=1
    -sEXPORTED_RUNTIME_METHODS=ccall,FS)
  # Chromium's compile hint, which must open the file: every function of the
  # program's JS is compiled as the script arrives, off the page's thread,
  # rather than each at its first call, on it, while the first frame waits.
  # Other browsers take it for a comment.
  set(hint ${CMAKE_CURRENT_BINARY_DIR}/${name}_compile_hint.js)
  file(CONFIGURE OUTPUT ${hint} CONTENT "//# allFunctionsCalledOnLoad\n")
  target_link_options(${name} PRIVATE "SHELL:--extern-pre-js ${hint}")
  foreach(js web_system.js web_backend.js)
    set(path ${GLYF_CMAKE_DIR}/../platform/${js})
    target_link_options(${name} PRIVATE "SHELL:--pre-js ${path}")
    set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${path})
  endforeach()
endfunction()

function(glyf_test name)
  cmake_parse_arguments(PARSE_ARGV 1 TEST "" "" "LIBS")
  add_executable(${name} ${TEST_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE test_support GTest::gtest_main ${TEST_LIBS})
  target_compile_definitions(${name} PRIVATE
    SLIMGLYF_HEADLESS="$<TARGET_FILE:slimglyf-headless>"
    WIDEGLYF_HEADLESS="$<TARGET_FILE:wideglyf-headless>")
  add_dependencies(${name} slimglyf-headless wideglyf-headless)
  # Labelled by the folder of tests it is in: ctest -L glyftool, -L editors.
  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 30 PROPERTIES LABELS ${folder})
endfunction()
