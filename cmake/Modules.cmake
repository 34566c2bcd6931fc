# One library per folder: every .cpp beside the CMakeLists belongs to it, and every
# .cpp of the sub-folders named by SUBDIRS.
# tests/*.cpp form one GoogleTest program, bench/*.cpp one benchmark program,
# fuzz/<name>.cpp one libFuzzer target each (seeds in fuzz/corpus/<name>/).

function(ha_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;EXCLUDE;SUBDIRS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(sub IN LISTS ARG_SUBDIRS)
    file(GLOB subsrcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${sub}/*.cpp)
    list(APPEND srcs ${subsrcs})
  endforeach()
  foreach(ex IN LISTS ARG_EXCLUDE)
    list(REMOVE_ITEM srcs ${CMAKE_CURRENT_SOURCE_DIR}/${ex})
  endforeach()
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

function(ha_tests name)
  cmake_parse_arguments(ARG "" "LABEL" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(NOT srcs OR NOT HA_TESTS)
    return()
  endif()
  add_executable(${name}_tests ${srcs})
  target_link_libraries(${name}_tests PRIVATE ${name} ${ARG_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(${name}_tests PRIVATE
    HA_SOURCE_DIR="${PROJECT_SOURCE_DIR}" HA_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
  gtest_discover_tests(${name}_tests
    PROPERTIES LABELS "${ARG_LABEL}" ENVIRONMENT "TZ=Europe/Berlin;LC_ALL=C"
    DISCOVERY_TIMEOUT 60)
endfunction()

function(ha_bench name)
  if(NOT HA_BENCH OR HA_SANITIZE)
    return()
  endif()
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/bench/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name}_bench ${srcs})
  target_link_libraries(${name}_bench PRIVATE ${name} benchmark::benchmark benchmark::benchmark_main)
endfunction()

function(ha_fuzz name)
  if(NOT HA_FUZZ)
    return()
  endif()
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/*.cpp)
  foreach(src IN LISTS srcs)
    get_filename_component(target ${src} NAME_WE)
    add_executable(fuzz_${target} ${src})
    target_link_libraries(fuzz_${target} PRIVATE ${name})
    target_compile_options(fuzz_${target} PRIVATE -fsanitize=fuzzer)
    target_link_options(fuzz_${target} PRIVATE -fsanitize=fuzzer)
    set(corpus ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/corpus/${target})
    # fuzz/<target>.dict, when present, is the target's dictionary.
    add_test(NAME fuzz_${target}
      COMMAND ${CMAKE_COMMAND} -E env TZ=Europe/Berlin
        ${PROJECT_SOURCE_DIR}/tools/run-fuzzer $<TARGET_FILE:fuzz_${target}> ${corpus}
        ${CMAKE_CURRENT_BINARY_DIR}/fuzz-work/${target} ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/${target}.dict)
    set_tests_properties(fuzz_${target} PROPERTIES LABELS fuzz TIMEOUT 300)
  endforeach()
endfunction()
