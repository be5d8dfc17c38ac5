# The full-width editor's tests: its store, its code table and paging, and the
# program from its command line to its shutdown, headless.
foreach(name wideglyf_store_test wideglyf_paging_test wideglyf_startup_test)
  glyf_test(${name} ${name}.cpp wideglyf_fixtures.cpp LIBS wideglyf_program headless_backend)
endforeach()
target_compile_definitions(wideglyf_startup_test PRIVATE
  WIDE_SAMPLE="${PROJECT_SOURCE_DIR}/examples/wide16.fnt")
