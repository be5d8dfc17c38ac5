# The window backend under a real X display: a probe program on the SDL2
# backend, driven from outside with xdotool. Run under Xvfb, e.g.
#   xvfb-run -a -s "-screen 0 1280x1024x24" ctest -L window
find_package(X11 REQUIRED)

add_executable(device-probe device_probe.cpp)
target_link_libraries(device-probe PRIVATE core sdl_backend)

# The test also talks to the X server itself, to ask the window to close as a
# window manager's close button does.
add_library(x11_support STATIC x11_support.cpp)
target_link_libraries(x11_support PUBLIC GTest::gtest)

add_executable(window-device-test window_device_test.cpp)
target_link_libraries(window-device-test PRIVATE sdl_backend x11_support X11::X11 GTest::gtest_main)
target_compile_definitions(window-device-test PRIVATE
  DEVICE_PROBE="$<TARGET_FILE:device-probe>"
  LSAN_SUPPRESSIONS="${CMAKE_CURRENT_SOURCE_DIR}/lsan.supp")
add_dependencies(window-device-test device-probe)

add_test(NAME window-device-test COMMAND window-device-test)
# One X display and one pointer: the window tests take turns.
set_tests_properties(window-device-test PROPERTIES LABELS window TIMEOUT 120 RESOURCE_LOCK x-display)

# Both editors in their windows, session for session against the headless twins.
add_executable(window-session-test window_session_test.cpp)
target_link_libraries(window-session-test PRIVATE test_support x11_support GTest::gtest_main)
target_compile_definitions(window-session-test PRIVATE
  SLIMGLYF_WINDOW="$<TARGET_FILE:slimglyf>"
  SLIMGLYF_HEADLESS="$<TARGET_FILE:slimglyf-headless>"
  WIDEGLYF_WINDOW="$<TARGET_FILE:wideglyf>"
  WIDEGLYF_HEADLESS="$<TARGET_FILE:wideglyf-headless>"
  SAMPLE_FONTS="${CMAKE_SOURCE_DIR}/examples")
add_dependencies(window-session-test slimglyf slimglyf-headless wideglyf wideglyf-headless)
add_test(NAME window-session-test COMMAND window-session-test)
set_tests_properties(window-session-test PROPERTIES LABELS window TIMEOUT 300 RESOURCE_LOCK x-display
  ENVIRONMENT "LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_SOURCE_DIR}/lsan.supp")
