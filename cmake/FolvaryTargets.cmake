# Helpers that keep each layer's CMakeLists.txt to a few lines.

# AUTOMOC re-runs only when a file it scanned last time changes, so a file added to a globbed folder would never
# be scanned in an existing build folder (a new QObject then fails to link). When the list of a target's files
# changes, its autogen time stamp is removed at configure time, which makes the next build scan again.
function(folvary_rescan_moc_when_files_change name files)
  list(SORT files)
  set(listing ${CMAKE_CURRENT_BINARY_DIR}/${name}_files.txt)
  set(previous "")
  if(EXISTS ${listing})
    file(READ ${listing} previous)
  endif()
  if(NOT previous STREQUAL "${files}")
    file(WRITE ${listing} "${files}")
    file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${name}_autogen/timestamp)
  endif()
endfunction()

# folvary_layer(<name> DIR <dir> LIBS <libs...>)
# A static library from every .cpp below <dir>, except those under fuzz/ folders and a program's main.cpp (its
# executable is made beside the library); the headers are listed too, for AUTOMOC and IDEs.
function(folvary_layer name)
  cmake_parse_arguments(L "" "DIR" "LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${L_DIR}/*.cpp ${L_DIR}/*.h)
  list(FILTER sources EXCLUDE REGEX "/fuzz/")
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  if(NOT sources MATCHES "\\.cpp")
    # A layer whose first files have not landed yet still links.
    set(placeholder ${CMAKE_CURRENT_BINARY_DIR}/${name}_placeholder.cpp)
    file(WRITE ${placeholder} "// no sources yet\n")
    set(sources ${placeholder})
  endif()
  add_library(${name} STATIC ${sources})
  # Each layer puts only its own folder on the include path, through a folder of its own that links to it; the
  # layers it links add theirs. So a layer sees exactly what it links ("core/..." in common does not compile).
  get_filename_component(folder ${L_DIR} NAME)
  set(view ${CMAKE_BINARY_DIR}/include/${folder})
  file(MAKE_DIRECTORY ${view})
  file(CREATE_LINK ${L_DIR} ${view}/${folder} SYMBOLIC)
  target_include_directories(${name} PUBLIC ${view})
  folvary_rescan_moc_when_files_change(${name} "${sources}")
  target_link_libraries(${name} PUBLIC ${L_LIBS})
endfunction()

# folvary_test(<name> DIR <dir> [QT | GUI] LIBS <libs...>)
# One GoogleTest executable from every .cpp below <dir>; each test case becomes a CTest test.
# QT: the test main creates a QCoreApplication first (for event loops and queued signals).
# GUI: the test main creates a QGuiApplication on the offscreen platform with Qt Quick's software renderer.
function(folvary_test name)
  cmake_parse_arguments(T "QT;GUI" "DIR" "LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${T_DIR}/*.cpp ${T_DIR}/*.h)
  if(NOT sources MATCHES "\\.cpp")
    return()
  endif()
  add_executable(${name} ${sources})
  folvary_rescan_moc_when_files_change(${name} "${sources}")
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  if(T_GUI)
    target_link_libraries(${name} PRIVATE folvary_qt_gui_test_main)
  elseif(T_QT)
    target_link_libraries(${name} PRIVATE folvary_qt_test_main)
  else()
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
  target_link_libraries(${name} PRIVATE ${T_LIBS} folvary_testsupport GTest::gtest GTest::gmock)
  target_compile_definitions(${name} PRIVATE
    FOLVARY_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    FOLVARY_FIXTURES_DIR="${CMAKE_SOURCE_DIR}/tests/fixtures")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
