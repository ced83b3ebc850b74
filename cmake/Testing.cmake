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

# qz_add_header_checks(<library>): every header in the library's folder compiles on its own
# (and twice in one file), as an object library built with the tests.
function(qz_add_header_checks library)
  get_target_property(dir ${library} SOURCE_DIR)
  file(GLOB headers CONFIGURE_DEPENDS ${dir}/*.h)
  set(checks "")
  foreach(header ${headers})
    get_filename_component(name ${header} NAME)
    get_filename_component(stem ${header} NAME_WE)
    set(check ${CMAKE_CURRENT_BINARY_DIR}/header_checks/${library}/${stem}.cpp)
    file(CONFIGURE OUTPUT ${check} CONTENT "#include \"${name}\"\n#include \"${name}\"\n")
    list(APPEND checks ${check})
  endforeach()
  add_library(${library}_header_checks OBJECT ${checks})
  target_link_libraries(${library}_header_checks PRIVATE ${library})
  qz_target_warnings(${library}_header_checks)
endfunction()
