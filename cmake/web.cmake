# The browser build (preset wasm, Emscripten): the core and the web entry
# (src/web_entry.h) as a WebAssembly module with an ES-module loader, and the
# static site around it, complete in ${CMAKE_BINARY_DIR}/web:
#   index.html and the page's files    from web/
#   tavilorn.js, tavilorn.wasm          the module
#   example-files.js                    the example designs and their test
#                                       vectors, bundled, so that the page
#                                       needs no network once it is loaded
#   service-worker.js                   keeps those files for the page to be
#                                       reopened offline (cmake/service-worker.cmake)

# Run as a script (cmake -DEXAMPLES_DIR=... -DOUTPUT=... -P web.cmake), this
# file writes that module: an ES module whose default export lists each
# examples/NAME.equ as { name, equations, vectors } (vectors "" without a
# NAME.vec), in the order of the names.
if(CMAKE_SCRIPT_MODE_FILE)
  # A JavaScript string literal of the text: JSON's escapes, which ES
  # modules read alike.
  function(js_string text out)
    string(REPLACE "\\" "\\\\" text "${text}")
    string(REPLACE "\"" "\\\"" text "${text}")
    string(REPLACE "\n" "\\n" text "${text}")
    string(REPLACE "\r" "\\r" text "${text}")
    string(REPLACE "\t" "\\t" text "${text}")
    set(${out} "\"${text}\"" PARENT_SCOPE)
  endfunction()
  file(GLOB designs ${EXAMPLES_DIR}/*.equ)
  list(SORT designs)
  set(entries "")
  foreach(design IN LISTS designs)
    get_filename_component(name ${design} NAME_WE)
    file(READ ${design} equations)
    set(vectors "")
    if(EXISTS ${EXAMPLES_DIR}/${name}.vec)
      file(READ ${EXAMPLES_DIR}/${name}.vec vectors)
    endif()
    if("${equations}${vectors}" MATCHES "[^\t\n\r -~]")
      message(FATAL_ERROR "${name}: the examples are plain ASCII text")
    endif()
    js_string("${name}" name_literal)
    js_string("${equations}" equations_literal)
    js_string("${vectors}" vectors_literal)
    string(APPEND entries "  { name: ${name_literal}, equations: ${equations_literal}, vectors: ${vectors_literal} },\n")
  endforeach()
  file(WRITE ${OUTPUT} "// Generated from examples/ by cmake/web.cmake: the example designs and their test vectors.\nexport default [\n${entries}];\n")
  return()
endif()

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

# The module: no main, no file system, a factory function createTavilorn()
# for the page (and its decompile worker, web/decompile-worker.js) to
# import. The static data is about 18.7 MiB, sized for the largest part:
# the two work areas (the run's and the checks', each 1.6 MB: a 1 MiB
# image, a --chip run's token store of 64 KiB, its postfix program of 128
# KiB and its name table of 370 KB), the equation text (1 MiB), a dump (3
# MiB), the HEX file (2.5 MB), the BIN file (1 MiB) and the decompiled text
# (1 MiB), and the warnings' store of 3.3 MB more for a --chip run's long
# statements (their texts, two trees of 65,535 nodes, the LETs'); with the 1
# MiB stack, 21 MiB hold it with room for the
# allocator's first blocks, and a run or a check takes nothing more (the
# browser tests hold the memory to its start). Decompiling a dump
# allocates (a typical dump a few megabytes, the noise of a 27C080 some 60
# MB natively), so the memory grows, up to MAXIMUM_MEMORY; the page runs it
# in a worker of its own, where an instance that runs out of memory (the
# tool is built without exceptions: it aborts) is a failed worker and no
# more. The page reads the memory through a fresh view each time
# (web/core.js), which a growth leaves valid. The worker is an ES-module
# worker: the web loader serves it as it is, finding the .wasm file by
# import.meta.url.
#
# Built for size, beyond the preset's -Os: -Oz, link-time optimization, and
# without exceptions and run-time type information, as the tool itself is
# built (nothing throws, catches or asks for a type). Decompiling a
# dump doubles the code; so the page's scripts and the module stay under
# their 420 KB (.ci/run).
set(WEB_SIZE_OPTIONS -Oz -flto -fno-exceptions -fno-rtti)
target_compile_options(tavilorn_core PRIVATE ${WEB_SIZE_OPTIONS})
add_executable(tavilorn_web src/web_entry.cpp)
target_compile_options(tavilorn_web PRIVATE ${WEB_SIZE_OPTIONS})
target_link_libraries(tavilorn_web PRIVATE tavilorn_core)
set_target_properties(tavilorn_web PROPERTIES
  OUTPUT_NAME tavilorn
  SUFFIX .js
  RUNTIME_OUTPUT_DIRECTORY ${TAVILORN_SITE_DIR})
target_link_options(tavilorn_web PRIVATE
  ${WEB_SIZE_OPTIONS}
  --no-entry
  -sMODULARIZE=1 -sEXPORT_ES6=1 -sEXPORT_NAME=createTavilorn
  -sENVIRONMENT=web
  -sFILESYSTEM=0
  -sINITIAL_MEMORY=22020096 -sTOTAL_STACK=1048576
  -sALLOW_MEMORY_GROWTH=1 -sMAXIMUM_MEMORY=1073741824
  -sMALLOC=emmalloc
  -sEXPORTED_FUNCTIONS=${WEB_EXPORT_LIST}
  -sEXPORTED_RUNTIME_METHODS=[])

# The page's own files, copied beside the module, and the examples' module.
file(GLOB WEB_PAGE_FILES CONFIGURE_DEPENDS LIST_DIRECTORIES false
     ${CMAKE_CURRENT_SOURCE_DIR}/web/*)
set(WEB_SITE_FILES "")
set(WEB_WORKER_TEMPLATE ${CMAKE_CURRENT_SOURCE_DIR}/web/service-worker.js)
list(REMOVE_ITEM WEB_PAGE_FILES ${WEB_WORKER_TEMPLATE})
foreach(file IN LISTS WEB_PAGE_FILES)
  get_filename_component(name ${file} NAME)
  set(target ${TAVILORN_SITE_DIR}/${name})
  add_custom_command(OUTPUT ${target}
    COMMAND ${CMAKE_COMMAND} -E copy ${file} ${target}
    DEPENDS ${file} VERBATIM)
  list(APPEND WEB_SITE_FILES ${target})
endforeach()
file(GLOB WEB_EXAMPLE_FILES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/examples/*.equ
     ${CMAKE_CURRENT_SOURCE_DIR}/examples/*.vec)
add_custom_command(OUTPUT ${TAVILORN_SITE_DIR}/example-files.js
  COMMAND ${CMAKE_COMMAND} -DEXAMPLES_DIR=${CMAKE_CURRENT_SOURCE_DIR}/examples
          -DOUTPUT=${TAVILORN_SITE_DIR}/example-files.js -P ${CMAKE_CURRENT_LIST_FILE}
  DEPENDS ${WEB_EXAMPLE_FILES} ${CMAKE_CURRENT_LIST_FILE} VERBATIM)
list(APPEND WEB_SITE_FILES ${TAVILORN_SITE_DIR}/example-files.js)
# The service worker, written once every other file of the site is there:
# the list of them it caches and the hash its cache is named by.
add_custom_command(OUTPUT ${TAVILORN_SITE_DIR}/service-worker.js
  COMMAND ${CMAKE_COMMAND} -DSITE=${TAVILORN_SITE_DIR} -DTEMPLATE=${WEB_WORKER_TEMPLATE}
          -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/service-worker.cmake
  DEPENDS tavilorn_web ${WEB_SITE_FILES} ${WEB_WORKER_TEMPLATE}
          ${CMAKE_CURRENT_SOURCE_DIR}/cmake/service-worker.cmake VERBATIM)
add_custom_target(tavilorn_site ALL DEPENDS tavilorn_web ${WEB_SITE_FILES}
                  ${TAVILORN_SITE_DIR}/service-worker.js)
