# The game as a web page (included by the top CMakeLists.txt under
# Emscripten): the same game and platform sources with the page backend,
# linked into index.html, index.js, index.wasm and index.data (KWB.PIC) in
# site/ of the build folder, with the page's icons, manifest and service
# worker, and gzip-compressed copies of the files beside them.
set(WEB_DIR ${CMAKE_SOURCE_DIR}/platform/web)
set(SITE_DIR ${CMAKE_BINARY_DIR}/site)
file(MAKE_DIRECTORY ${SITE_DIR})

# The waits suspend the program (Asyncify); closing unwinds with an exception.
set(WEB_FLAGS -fexceptions)
add_compile_options(${WEB_FLAGS})

add_executable(tiefgrab_web frame/main.cpp platform/web/web_backend.cpp ${PLATFORM_SOURCES} ${GAME_SOURCES})
target_compile_definitions(tiefgrab_web PRIVATE TIEFGRAB_VERSION="${PROJECT_VERSION}")
set_target_properties(tiefgrab_web PROPERTIES OUTPUT_NAME index SUFFIX .html
                      RUNTIME_OUTPUT_DIRECTORY ${SITE_DIR})
target_link_options(tiefgrab_web PRIVATE
  ${WEB_FLAGS}
  -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536
  -sALLOW_MEMORY_GROWTH -sINITIAL_MEMORY=16777216
  -sENVIRONMENT=web -sEXIT_RUNTIME=0 -sMINIFY_HTML=0
  -sEXPORTED_FUNCTIONS=_main,_tiefgrab_state,_tiefgrab_cp437,_tiefgrab_speaker_log
  -sEXPORTED_RUNTIME_METHODS=UTF8ToString,FS
  --pre-js ${WEB_DIR}/page.js
  --shell-file ${WEB_DIR}/shell.html
  --preload-file ${TIEFGRAB_NATIVE_BUILD}/KWB.PIC@/KWB.PIC)
set_property(TARGET tiefgrab_web APPEND PROPERTY LINK_DEPENDS ${WEB_DIR}/page.js ${WEB_DIR}/shell.html
             ${WEB_DIR}/sw.js ${WEB_DIR}/manifest.webmanifest ${WEB_DIR}/site.cmake ${TIEFGRAB_NATIVE_BUILD}/KWB.PIC)
add_custom_command(TARGET tiefgrab_web POST_BUILD
  COMMAND ${CMAKE_COMMAND} -DSITE_DIR=${SITE_DIR} -DWEB_DIR=${WEB_DIR} -DICON_DIR=${TIEFGRAB_NATIVE_BUILD}/icons
          -P ${WEB_DIR}/site.cmake
  VERBATIM)
# The benchmark's floor page, beside the site (bench/web_bench.mjs).
configure_file(${CMAKE_SOURCE_DIR}/bench/web_floor.html ${CMAKE_BINARY_DIR}/floor/index.html COPYONLY)
# Emscripten's JS optimizer needs Debian's node modules where node is not
# Debian's own.
set_property(TARGET tiefgrab_web PROPERTY RULE_LAUNCH_LINK "env NODE_PATH=/usr/share/nodejs")
