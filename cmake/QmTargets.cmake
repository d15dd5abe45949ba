# qm_library(<target> SOURCES <files>... [DEPS <targets>...])
# One static library per folder, built from the sources listed (one a line,
# in name order, so a new file is one added line); headers are included as
# "<folder>/<Header>.h" from the project root.
function(qm_library target)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  if(NOT ARG_SOURCES)
    message(FATAL_ERROR "qm_library(${target}): no SOURCES given")
  endif()
  add_library(${target} STATIC ${ARG_SOURCES})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${ARG_DEPS})
endfunction()

# qm_test_suite(<name> SOURCES <files>... [DEPS <targets>...])
# One GoogleTest executable per test folder, qm_<name>_tests, registered test
# by test with CTest.
function(qm_test_suite name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  if(NOT ARG_SOURCES)
    message(FATAL_ERROR "qm_test_suite(${name}): no SOURCES given")
  endif()
  set(target qm_${name}_tests)
  add_executable(${target} ${ARG_SOURCES})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} GTest::gtest_main GTest::gmock)
  target_compile_definitions(${target} PRIVATE
    QM_BUNDLE_DIR="${QM_BUNDLE_DIR}"
    QM_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    QM_BINARY_DIR="${PROJECT_BINARY_DIR}")
  if(CMAKE_CROSSCOMPILING)
    # Under the emulator (wine) each start costs far more than a test: the
    # suite runs as one CTest test.
    add_test(NAME ${target} COMMAND ${target})
    set_tests_properties(${target} PROPERTIES TIMEOUT 600)
  else()
    # Every parameterised case carries a readable name; CTest shows that name
    # alone, not a byte dump of the case's value.
    gtest_discover_tests(${target} NO_PRETTY_VALUES DISCOVERY_TIMEOUT 120 PROPERTIES TIMEOUT 600)
  endif()
endfunction()
