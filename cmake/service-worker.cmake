# Writes the site's service worker (cmake -DSITE=DIR -DTEMPLATE=FILE -P
# service-worker.cmake): TEMPLATE (web/service-worker.js) as DIR/service-
# worker.js, with the names of every other file of DIR and a hash of them
# (names and contents, and the template's) written in, so that a build that
# changes any file of the page names a cache of its own.
file(GLOB files RELATIVE ${SITE} LIST_DIRECTORIES false ${SITE}/*)
list(REMOVE_ITEM files service-worker.js)
list(SORT files)
file(SHA256 ${TEMPLATE} sums)
foreach(name IN LISTS files)
  file(SHA256 ${SITE}/${name} sum)
  string(APPEND sums "\n${name} ${sum}")
endforeach()
string(SHA256 hash "${sums}")
string(SUBSTRING ${hash} 0 16 BUILD_HASH)
list(JOIN files " " SITE_FILES)
file(READ ${TEMPLATE} worker)
string(CONFIGURE "${worker}" worker @ONLY)
file(WRITE ${SITE}/service-worker.js "${worker}")
