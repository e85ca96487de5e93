# Writes the service worker into the site with the site's version: a digest of every file
# it keeps, so that a new build is a new worker.
#   cmake -DSITE=folder -DTEMPLATE=sw.js -DFILES="a;b;..." -P serviceworker.cmake
set(digests "")
foreach(file ${FILES})
  file(SHA256 ${SITE}/${file} digest)
  string(APPEND digests ${digest})
endforeach()
string(SHA256 version "${digests}")
string(SUBSTRING ${version} 0 16 version)
file(READ ${TEMPLATE} text)
string(REPLACE "@SITEVERSION@" ${version} text "${text}")
file(WRITE ${SITE}/sw.js "${text}")
