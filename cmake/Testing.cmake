find_package(GTest REQUIRED)
include(GoogleTest)

# qz_add_test(<name> SOURCES <files...> LIBS <targets...> [GL])
# One executable per layer; GL tests carry the label "gl" and need a display
# (scripts/test.sh starts Xvfb when there is none).
function(qz_add_test name)
  cmake_parse_arguments(ARG "GL" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  qz_target_warnings(${name})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  set(labels cpu)
  if(ARG_GL)
    set(labels gl)
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS "${labels}" TIMEOUT 300)
endfunction()
