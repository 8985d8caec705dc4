# Completes the page's folder after the game is linked into it (run as
# cmake -P with SITE_DIR, WEB_DIR and ICON_DIR): the icons, the manifest,
# the service worker named for this build's files, and beside every file
# its gzip-compressed copy (NAME.gz), for a server (or any static host)
# to send where the browser takes it.
set(GAME_FILES index.html index.js index.wasm index.data)
set(VERSION_TEXT "")
foreach(f ${GAME_FILES})
  file(SHA256 ${SITE_DIR}/${f} hash)
  string(APPEND VERSION_TEXT ${hash})
endforeach()
string(SHA256 SITE_VERSION "${VERSION_TEXT}")
string(SUBSTRING ${SITE_VERSION} 0 16 SITE_VERSION)
configure_file(${WEB_DIR}/sw.js ${SITE_DIR}/sw.js @ONLY)
configure_file(${WEB_DIR}/manifest.webmanifest ${SITE_DIR}/manifest.webmanifest COPYONLY)
configure_file(${ICON_DIR}/tiefgrab-192.png ${SITE_DIR}/icon-192.png COPYONLY)
configure_file(${ICON_DIR}/tiefgrab-512.png ${SITE_DIR}/icon-512.png COPYONLY)
configure_file(${ICON_DIR}/tiefgrab-32.png ${SITE_DIR}/favicon.png COPYONLY)
# The PNG files are compressed already.
foreach(f ${GAME_FILES} sw.js manifest.webmanifest)
  execute_process(COMMAND gzip -9 -n -k -f ${SITE_DIR}/${f} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip failed on ${f}")
  endif()
endforeach()
