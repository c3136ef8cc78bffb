# The icon geometries: our key -> glyph table (src/ui/themes/icon_glyphs.txt) over the pinned Material Design
# Icons package, which tools/fetch-icons.sh fetches and checks. Only the table is in the repository; the path data
# is generated into the build folder.
set(FOLVARY_MDI_JS "${CMAKE_SOURCE_DIR}/.deps/mdi/mdi.js" CACHE FILEPATH "The glyph module of @mdi/js@7.4.47")

if(NOT EXISTS ${FOLVARY_MDI_JS} AND FOLVARY_MDI_JS STREQUAL "${CMAKE_SOURCE_DIR}/.deps/mdi/mdi.js")
  execute_process(COMMAND bash ${CMAKE_SOURCE_DIR}/tools/fetch-icons.sh RESULT_VARIABLE fetch_result)
endif()
if(NOT EXISTS ${FOLVARY_MDI_JS})
  message(FATAL_ERROR "The icon glyphs are missing (${FOLVARY_MDI_JS}); run tools/setup.sh")
endif()

find_package(Python3 REQUIRED COMPONENTS Interpreter)

# folvary_icon_paths(<target>): generates icon_paths.inc for <target>'s sources.
function(folvary_icon_paths target)
  set(table ${CMAKE_SOURCE_DIR}/src/ui/themes/icon_glyphs.txt)
  set(generator ${CMAKE_SOURCE_DIR}/tools/gen_icon_geometries.py)
  set(out_dir ${CMAKE_CURRENT_BINARY_DIR}/generated_icons)
  set(output ${out_dir}/icon_paths.inc)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${out_dir}
    COMMAND Python3::Interpreter ${generator} ${table} ${FOLVARY_MDI_JS} ${output}
    DEPENDS ${table} ${generator} ${FOLVARY_MDI_JS}
    COMMENT "Generating the icon geometries")
  target_sources(${target} PRIVATE ${output})
  target_include_directories(${target} PRIVATE ${out_dir})
endfunction()
