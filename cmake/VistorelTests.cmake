# vistorel_add_tests(LABEL <layer> LIBS <targets...>)
# Every *_test.cpp in the calling folder becomes one test program (its main is
# GoogleTest's), registered with CTest under the layer's label so that
# `ctest -L <layer>` runs one layer.
function(vistorel_add_tests)
  cmake_parse_arguments(ARG "" "LABEL" "LIBS" ${ARGN})
  file(GLOB test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  foreach(source IN LISTS test_sources)
    get_filename_component(name ${source} NAME_WE)
    set(target ${ARG_LABEL}_${name})
    add_executable(${target} ${source})
    target_link_libraries(${target} PRIVATE ${ARG_LIBS} test_support GTest::gtest GTest::gmock GTest::gtest_main)
    add_test(NAME ${target} COMMAND ${target})
    set_tests_properties(${target} PROPERTIES LABELS ${ARG_LABEL} TIMEOUT 600)
  endforeach()
endfunction()
