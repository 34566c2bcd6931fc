# One library per folder: every .cpp beside the CMakeLists belongs to it, and every
# .cpp of the sub-folders named by SUBDIRS.
# tests/*.cpp form one GoogleTest program, bench/*.cpp one benchmark program,
# fuzz/<name>.cpp one libFuzzer target each (seeds in fuzz/corpus/<name>/).

# Precompiled headers (HA_PCH): the GoogleTest headers for every test program,
# the common Qt headers for every library and test program on Qt. Which Qt a
# library is on follows its DEPS and their HA_QT property (core or widgets).
option(HA_PCH "Precompile the GoogleTest and Qt headers" OFF)
set(HA_PCH_QT_CORE <QtCore/QObject> <QtCore/QString> <QtCore/QStringList> <QtCore/QList> <QtCore/QHash>
    <QtCore/QMap> <QtCore/QVariant> <QtCore/QByteArray> <string> <vector> <memory> <functional>)
set(HA_PCH_QT_WIDGETS ${HA_PCH_QT_CORE} <QtGui/QPainter> <QtWidgets/QWidget> <QtWidgets/QDialog>
    <QtWidgets/QBoxLayout> <QtWidgets/QLabel> <QtWidgets/QLineEdit> <QtWidgets/QPushButton>)
set(HA_PCH_GTEST <gtest/gtest.h> <gmock/gmock.h> <string> <vector>)

# core, widgets or empty: the Qt a target's DEPS bring.
function(ha_qt_of deps out)
  set(qt "")
  foreach(dep IN LISTS deps)
    if(NOT dep)
      continue()
    endif()
    if(dep STREQUAL "Qt6::Widgets")
      set(qt widgets)
    elseif(TARGET ${dep} AND NOT dep MATCHES "^Qt6::")
      get_target_property(depqt ${dep} HA_QT)
      if(depqt STREQUAL "widgets")
        set(qt widgets)
      elseif(depqt STREQUAL "core" AND NOT qt)
        set(qt core)
      endif()
    elseif(dep MATCHES "^Qt6::" AND NOT qt)
      set(qt core)
    endif()
  endforeach()
  set(${out} "${qt}" PARENT_SCOPE)
endfunction()

function(ha_precompile target qt)
  if(NOT HA_PCH)
    return()
  endif()
  set(headers ${ARGN})
  if(qt STREQUAL "widgets")
    list(APPEND headers ${HA_PCH_QT_WIDGETS})
  elseif(qt STREQUAL "core")
    list(APPEND headers ${HA_PCH_QT_CORE})
  endif()
  if(NOT headers)
    return()
  endif()
  list(REMOVE_DUPLICATES headers)
  target_precompile_headers(${target} PRIVATE ${headers})
  # Without the time stamp a clang header cache is the same on every build: ccache can reuse it.
  target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:Clang>:SHELL:-Xclang -fno-pch-timestamp>)
endfunction()

function(ha_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;EXCLUDE;SUBDIRS" ${ARGN})
  ha_qt_of("${ARG_DEPS}" qt)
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
    ha_precompile(${name} "${qt}")
    if(HA_TEST_LABELS)
      # A build of a few labels compiles a library only for the programs that link it.
      set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL ON)
    endif()
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
  set_target_properties(${name} PROPERTIES HA_QT "${qt}")
endfunction()

# HA_TEST_LABELS (a list, empty: all): only test programs with one of these labels
# are built, so a build whose ctest runs a few labels compiles no others.
# HA_SKIP_TEST_LABELS: test programs with one of these labels are not built (the
# test command's plain build leaves the engine label to the sanitizer builds).
set(HA_TEST_LABELS "" CACHE STRING "Build only the test programs with these ctest labels (empty: all)")
set(HA_SKIP_TEST_LABELS "" CACHE STRING "Build no test programs with these ctest labels")

# ON in out when test programs with this label are built.
function(ha_tests_wanted label out)
  set(wanted ${HA_TESTS})
  if(HA_TEST_LABELS AND NOT "${label}" IN_LIST HA_TEST_LABELS)
    set(wanted OFF)
  endif()
  if(label AND "${label}" IN_LIST HA_SKIP_TEST_LABELS)
    set(wanted OFF)
  endif()
  set(${out} ${wanted} PARENT_SCOPE)
endfunction()

# HA_UNITY_TESTS (a number, 0: off): a test program's sources compile in batches of
# this many files, one compiler run per batch, which parses the GoogleTest and Qt
# headers once per batch. Names in a test file's anonymous namespace must then
# differ from those of the program's other test files.
set(HA_UNITY_TESTS 0 CACHE STRING "Compile test programs in batches of this many files (0: one by one)")

function(ha_tests name)
  cmake_parse_arguments(ARG "" "LABEL" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  ha_tests_wanted("${ARG_LABEL}" wanted)
  if(NOT srcs OR NOT wanted)
    return()
  endif()
  add_executable(${name}_tests ${srcs})
  if(HA_UNITY_TESTS)
    set_target_properties(${name}_tests PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${HA_UNITY_TESTS})
    # GCC takes a merged file for a header and warns on every fixture in an anonymous namespace.
    target_compile_options(${name}_tests PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  endif()
  target_link_libraries(${name}_tests PRIVATE ${name} ${ARG_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  ha_qt_of("${name};${ARG_DEPS}" qt)
  ha_precompile(${name}_tests "${qt}" ${HA_PCH_GTEST})
  target_compile_definitions(${name}_tests PRIVATE
    HA_SOURCE_DIR="${PROJECT_SOURCE_DIR}" HA_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
  # An empty LABELS value would vanish from the list and take ENVIRONMENT as the label.
  # The discovery splits a list value, so one variable only; the test command sets LC_ALL.
  set(properties ENVIRONMENT "TZ=Europe/Berlin")
  if(ARG_LABEL)
    list(APPEND properties LABELS ${ARG_LABEL})
  endif()
  gtest_discover_tests(${name}_tests PROPERTIES ${properties} DISCOVERY_TIMEOUT 60)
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
    # Targets that read shipped files (the catalogue) find them from here.
    target_compile_definitions(fuzz_${target} PRIVATE HA_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
    set(corpus ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/corpus/${target})
    # fuzz/<target>.dict, when present, is the target's dictionary.
    add_test(NAME fuzz_${target}
      COMMAND ${CMAKE_COMMAND} -E env TZ=Europe/Berlin
        ${PROJECT_SOURCE_DIR}/tools/run-fuzzer $<TARGET_FILE:fuzz_${target}> ${corpus}
        ${CMAKE_CURRENT_BINARY_DIR}/fuzz-work/${target} ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/${target}.dict)
    set_tests_properties(fuzz_${target} PROPERTIES LABELS fuzz TIMEOUT 300)
  endforeach()
endfunction()

# ha_help_test(program): the program answers --help with its usage, listing
# "-h, --help" among its options, and ends with status 0.
function(ha_help_test program)
  if(NOT HA_TESTS OR NOT TARGET ${program})
    return()
  endif()
  add_test(NAME ${program}.Help
           COMMAND sh -c "out=$(\"$0\" --help) && case \"$out\" in *'-h, --help'*) exit 0 ;; esac; printf '%s\\n' \"$out\"; exit 1"
                   $<TARGET_FILE:${program}>)
  set_tests_properties(${program}.Help PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# A console program answers --version with its name and version, exit status 0.
function(ha_version_test program)
  if(NOT HA_TESTS OR NOT TARGET ${program})
    return()
  endif()
  add_test(NAME ${program}.Version
           COMMAND sh -c "out=$(\"$0\" --version) && case \"$out\" in \"$1 \"?*) exit 0 ;; esac; printf '%s\\n' \"$out\"; exit 1"
                   $<TARGET_FILE:${program}> ${program})
endfunction()

# A window program answers --help and --version without a display (no DISPLAY, no
# platform named), with exit status 0.
function(ha_window_help_test program)
  ha_help_test(${program})
  if(NOT HA_TESTS OR NOT TARGET ${program})
    return()
  endif()
  add_test(NAME ${program}.HelpWithoutDisplay
           COMMAND sh -c "unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
out=$(\"$0\" --help 2>&1) || { printf '%s\\n' \"$out\"; exit 1; }
case \"$out\" in *'-h, --help'*) ;; *) printf '%s\\n' \"$out\"; exit 1 ;; esac
out=$(\"$0\" --version 2>&1) || { printf '%s\\n' \"$out\"; exit 1; }
case \"$out\" in \"$1 \"?*) exit 0 ;; esac; printf '%s\\n' \"$out\"; exit 1"
                   $<TARGET_FILE:${program}> ${program})
endfunction()
