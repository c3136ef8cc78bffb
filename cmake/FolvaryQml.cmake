# One way to declare a QML module, so that every module of the UI and product layers is built alike.
#
# folvary_qml_module(<target> URI <uri> [DIRS <dir>...] [EXCLUDE <regex>...] [DEPENDENCIES <uri>...]
#                    [IMPORTS <uri>...] [LIBS <libs...>])
# A STATIC backing library <target> and its static plugin <target>plugin (class <Uri_with_underscores>Plugin,
# e.g. Vantle_ThemePlugin) from every .cpp, .h, .qml and .js below the DIRS (default: the current source folder),
# minus the files matching an EXCLUDE regex (use it for a sub-folder that is a module of its own). The QML files
# keep their folder under qrc:/qt/qml/<Uri as path>/, relative to the current source folder; a QML file that
# starts with "pragma Singleton" is declared a singleton. The compiled module lands in
# ${PROJECT_BINARY_DIR}/qml/<Uri as path>, which no other module shares.
#
# A consumer links folvary_qml_plugins(<consumer> <target>...) and names the plugin once in C++ with
# Q_IMPORT_QML_PLUGIN(<Uri_with_underscores>Plugin).
function(folvary_qml_module target)
  cmake_parse_arguments(M "" "URI" "DIRS;EXCLUDE;DEPENDENCIES;IMPORTS;LIBS" ${ARGN})
  if(NOT M_URI)
    message(FATAL_ERROR "folvary_qml_module(${target}): URI is required")
  endif()
  if(NOT M_DIRS)
    set(M_DIRS ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  set(sources "")
  set(qml_files "")
  foreach(dir IN LISTS M_DIRS)
    file(GLOB_RECURSE found_sources CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
    file(GLOB_RECURSE found_qml CONFIGURE_DEPENDS ${dir}/*.qml ${dir}/*.js)
    list(APPEND sources ${found_sources})
    list(APPEND qml_files ${found_qml})
  endforeach()
  foreach(pattern IN LISTS M_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${pattern}")
    list(FILTER qml_files EXCLUDE REGEX "${pattern}")
  endforeach()

  set(qml_relative "")
  foreach(file IN LISTS qml_files)
    file(RELATIVE_PATH relative ${CMAKE_CURRENT_SOURCE_DIR} ${file})
    file(STRINGS ${file} singleton_line LIMIT_COUNT 1 REGEX "^pragma Singleton")
    if(singleton_line)
      set_source_files_properties(${relative} PROPERTIES QT_QML_SINGLETON_TYPE TRUE)
    endif()
    list(APPEND qml_relative ${relative})
  endforeach()

  # The type registrations that qmltyperegistrar writes include each header by its bare name.
  set(header_dirs "")
  foreach(file IN LISTS sources)
    if(file MATCHES "\\.h$")
      get_filename_component(header_dir ${file} DIRECTORY)
      list(APPEND header_dirs ${header_dir})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES header_dirs)

  string(REPLACE "." "/" uri_path ${M_URI})
  qt_add_library(${target} STATIC)
  if(sources)
    target_sources(${target} PRIVATE ${sources})
  endif()
  folvary_rescan_moc_when_files_change(${target} "${sources};${qml_relative}")
  qt_add_qml_module(${target}
    URI ${M_URI}
    VERSION 1.0
    RESOURCE_PREFIX /qt/qml
    OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/qml/${uri_path}
    QML_FILES ${qml_relative}
    DEPENDENCIES ${M_DEPENDENCIES}
    IMPORTS ${M_IMPORTS})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR}/src PRIVATE ${header_dirs})
  target_link_libraries(${target} PUBLIC ${M_LIBS} Qt6::Qml Qt6::Quick)
endfunction()

# folvary_qml_plugins(<consumer> <module target>...)
# Links the backing libraries and their static plugins (with the resources that hold the QML files).
function(folvary_qml_plugins consumer)
  foreach(module IN LISTS ARGN)
    target_link_libraries(${consumer} PRIVATE ${module} ${module}plugin)
  endforeach()
endfunction()
