# The browser build (preset wasm, Emscripten): the core and the web entry
# (src/web_entry.h) as a WebAssembly module with an ES-module loader, and the
# static site around it, complete in ${CMAKE_BINARY_DIR}/web:
#   index.html and the page's files    from web/
#   tavilorn.js, tavilorn.wasm          the module
#   examples/*.equ, examples/index.json the example designs and their list
#   examples/*.vec                      their test vectors

set(TAVILORN_SITE_DIR ${CMAKE_BINARY_DIR}/web)

# Every web_* function the entry's header declares is exported, so that a
# function added there reaches the page without a change here.
file(STRINGS ${CMAKE_CURRENT_SOURCE_DIR}/src/web_entry.h WEB_DECLARATIONS
     REGEX "^[A-Za-z].*[ *]web_[a-z0-9_]+\\(")
set(WEB_EXPORTS "")
foreach(line IN LISTS WEB_DECLARATIONS)
  string(REGEX MATCH "web_[a-z0-9_]+\\(" name "${line}")
  string(REPLACE "(" "" name "${name}")
  list(APPEND WEB_EXPORTS "_${name}")
endforeach()
list(REMOVE_DUPLICATES WEB_EXPORTS)
list(JOIN WEB_EXPORTS "," WEB_EXPORT_LIST)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${CMAKE_CURRENT_SOURCE_DIR}/src/web_entry.h)

# The module: no main, no file system, fixed memory (the entry's buffers are
# static), a factory function createTavilorn() for the page to import.
add_executable(tavilorn_web src/web_entry.cpp)
target_link_libraries(tavilorn_web PRIVATE tavilorn_core)
set_target_properties(tavilorn_web PROPERTIES
  OUTPUT_NAME tavilorn
  SUFFIX .js
  RUNTIME_OUTPUT_DIRECTORY ${TAVILORN_SITE_DIR})
target_link_options(tavilorn_web PRIVATE
  --no-entry
  -sMODULARIZE=1 -sEXPORT_ES6=1 -sEXPORT_NAME=createTavilorn
  -sENVIRONMENT=web
  -sFILESYSTEM=0
  -sINITIAL_MEMORY=8388608 -sTOTAL_STACK=1048576 -sALLOW_MEMORY_GROWTH=0
  -sMALLOC=emmalloc
  -sEXPORTED_FUNCTIONS=${WEB_EXPORT_LIST}
  -sEXPORTED_RUNTIME_METHODS=[])

# The page's own files and the examples, copied beside the module.
file(GLOB WEB_PAGE_FILES CONFIGURE_DEPENDS LIST_DIRECTORIES false
     ${CMAKE_CURRENT_SOURCE_DIR}/web/*)
file(GLOB WEB_EXAMPLE_FILES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/examples/*.equ
     ${CMAKE_CURRENT_SOURCE_DIR}/examples/*.vec)
set(WEB_SITE_FILES "")
set(WEB_EXAMPLE_NAMES "")
foreach(file IN LISTS WEB_PAGE_FILES WEB_EXAMPLE_FILES)
  get_filename_component(name ${file} NAME)
  if(file MATCHES "\\.(equ|vec)$")
    set(target ${TAVILORN_SITE_DIR}/examples/${name})
  else()
    set(target ${TAVILORN_SITE_DIR}/${name})
  endif()
  add_custom_command(OUTPUT ${target}
    COMMAND ${CMAKE_COMMAND} -E copy ${file} ${target}
    DEPENDS ${file} VERBATIM)
  list(APPEND WEB_SITE_FILES ${target})
  if(file MATCHES "\\.equ$")
    get_filename_component(stem ${file} NAME_WE)
    list(APPEND WEB_EXAMPLE_NAMES "\"${stem}\"")
  endif()
endforeach()
list(JOIN WEB_EXAMPLE_NAMES ", " WEB_EXAMPLE_JSON)
file(CONFIGURE OUTPUT ${TAVILORN_SITE_DIR}/examples/index.json
     CONTENT "[${WEB_EXAMPLE_JSON}]\n")
add_custom_target(tavilorn_site ALL DEPENDS tavilorn_web ${WEB_SITE_FILES})
