# The browser build (emscripten): the WebAssembly libraries tools/setup-web.sh built from
# Debian's source packages, the art drawn by a native build of our generator, packed one
# package per art scale, and the page around the game.
set(ZORBEL_WEB_PREFIX "$ENV{HOME}/.cache/zorbel-web/prefix" CACHE PATH "The prefix tools/setup-web.sh built into")
option(ZORBEL_WEB_SIMD "Link pixman's SSE2 paths through wasm SIMD (needs a browser with wasm SIMD)" OFF)
set(P ${ZORBEL_WEB_PREFIX})
if(NOT EXISTS ${P}/lib/libSDL2.a)
  message(FATAL_ERROR "No WebAssembly libraries in ${P}: run tools/setup-web.sh first "
                      "(or give their prefix with -DZORBEL_WEB_PREFIX=...)")
endif()

function(zorbel_wasm_library name archive)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "INCLUDES;LINKS")
  add_library(${name} STATIC IMPORTED GLOBAL)
  set_target_properties(${name} PROPERTIES IMPORTED_LOCATION ${archive})
  if(arg_INCLUDES)
    set_target_properties(${name} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${arg_INCLUDES}")
  endif()
  if(arg_LINKS)
    set_target_properties(${name} PROPERTIES INTERFACE_LINK_LIBRARIES "${arg_LINKS}")
  endif()
endfunction()

# Full paths, always: emcc reads "-lSDL2_mixer" as a request for its own port, a download.
zorbel_wasm_library(zorbel_wasm_z ${P}/lib/libz.a INCLUDES ${P}/include)
zorbel_wasm_library(zorbel_wasm_png ${P}/lib/libpng16.a LINKS zorbel_wasm_z)
zorbel_wasm_library(zorbel_wasm_freetype ${P}/lib/libfreetype.a LINKS zorbel_wasm_z)
zorbel_wasm_library(SDL2::SDL2 ${P}/lib/libSDL2.a INCLUDES ${P}/include ${P}/include/SDL2)
zorbel_wasm_library(SDL2_image::SDL2_image ${P}/lib/libSDL2_image.a LINKS SDL2::SDL2 zorbel_wasm_png)
zorbel_wasm_library(zorbel_wasm_harfbuzz ${P}/lib/libharfbuzz.a LINKS zorbel_wasm_freetype)
zorbel_wasm_library(SDL2_ttf::SDL2_ttf ${P}/lib/libSDL2_ttf.a LINKS SDL2::SDL2 zorbel_wasm_harfbuzz zorbel_wasm_freetype)
zorbel_wasm_library(SDL2_mixer::SDL2_mixer ${P}/lib/libSDL2_mixer.a LINKS SDL2::SDL2)
zorbel_wasm_library(SQLite::SQLite3 ${P}/lib/libsqlite3.a INCLUDES ${P}/include)
if(ZORBEL_WEB_SIMD)
  zorbel_wasm_library(PkgConfig::PIXMAN ${P}/lib/simd/libpixman-1.a INCLUDES ${P}/include/pixman-1)
  target_link_options(PkgConfig::PIXMAN INTERFACE -msimd128)
else()
  zorbel_wasm_library(PkgConfig::PIXMAN ${P}/lib/libpixman-1.a INCLUDES ${P}/include/pixman-1)
endif()
# Only the headers: a page makes no HTTP requests of its own (the library is never opened).
add_library(CURL::libcurl INTERFACE IMPORTED GLOBAL)
set_target_properties(CURL::libcurl PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${P}/include)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED GLOBAL)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${P}/include)

# ---- the art: drawn natively, then split by scale ----
# The generator needs cairo and lame, which are native tools: a build of the host's own
# compiler draws the assets (tools/setup-debian.sh play installs what it needs).
set(ZORBEL_HOST_BUILD ${CMAKE_BINARY_DIR}/host)
set(ZORBEL_ASSET_DIR ${ZORBEL_HOST_BUILD}/assets)
set(ZORBEL_ICON_DIR ${ZORBEL_HOST_BUILD}/icons)
file(GLOB ZORBEL_ASSETGEN_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/assetgen/*)
set(ZORBEL_HOST_ENV ${CMAKE_COMMAND} -E env --unset=PKG_CONFIG_LIBDIR --unset=EM_PKG_CONFIG_LIBDIR
    --unset=CC --unset=CXX --unset=CFLAGS --unset=CXXFLAGS --unset=LDFLAGS)
add_custom_command(
  OUTPUT ${ZORBEL_ASSET_DIR}/.stamp
  COMMAND ${ZORBEL_HOST_ENV} ${CMAKE_COMMAND} -S ${CMAKE_SOURCE_DIR} -B ${ZORBEL_HOST_BUILD}
          -DCMAKE_BUILD_TYPE=Release -DZORBEL_TESTS=OFF > ${CMAKE_BINARY_DIR}/host-configure.log
  COMMAND ${ZORBEL_HOST_ENV} ${CMAKE_COMMAND} --build ${ZORBEL_HOST_BUILD} --target zorbel_assets
  DEPENDS ${ZORBEL_ASSETGEN_SOURCES}
  COMMENT "Drawing the game's art and sounds with a native build of the generator"
  VERBATIM)
add_custom_target(zorbel_assets DEPENDS ${ZORBEL_ASSET_DIR}/.stamp)

# The page loads the start packages, then the common one and the one scale its screen needs.
set(ZORBEL_WEB_PACKAGES start start-2x start-3x start-4x base 2x 3x 4x)
# What start-up reads and the loading screen draws (see web_stage.cmake).
set(ZORBEL_WEB_FIRST "^background\\.png$")
set(ZORBEL_WEB_FIRST_PLAIN "^(Harrowprint\\.ttf|Comfortaa\\.ttf|themes/[^/]+/(gfx_[a-z]+\\.png|snd_[a-z]+\\.mp3))$")
find_program(ZORBEL_OPTIPNG optipng)
if(NOT ZORBEL_OPTIPNG)
  message(WARNING "optipng not found: the browser's art is packed as drawn (tools/setup-web.sh installs it)")
  set(ZORBEL_OPTIPNG "")
endif()
set(ZORBEL_WEB_STAGE ${CMAKE_BINARY_DIR}/stage)
set(ZORBEL_LOCALE_DIR ${CMAKE_BINARY_DIR}/locale)
# The list of languages goes with them, so that the package holds a file before any catalogue is written.
configure_file(${CMAKE_SOURCE_DIR}/po/LINGUAS ${ZORBEL_LOCALE_DIR}/LINGUAS COPYONLY)
set(ZORBEL_PACKAGER python3 ${EMSCRIPTEN_ROOT_PATH}/tools/file_packager.py)
set(packed)
foreach(pkg IN LISTS ZORBEL_WEB_PACKAGES)
  list(APPEND packed ${CMAKE_BINARY_DIR}/zorbel-${pkg}.data ${CMAKE_BINARY_DIR}/zorbel-${pkg}.js)
endforeach()
set(pack_commands)
foreach(pkg IN LISTS ZORBEL_WEB_PACKAGES)
  list(APPEND pack_commands
       COMMAND ${ZORBEL_PACKAGER} zorbel-${pkg}.data --preload ${ZORBEL_WEB_STAGE}/${pkg}@/assets
               --js-output=zorbel-${pkg}.js --no-node --export-name=Module)
endforeach()
# The catalogues come with the start: the loading screen already speaks the player's language.
list(APPEND pack_commands
     COMMAND ${ZORBEL_PACKAGER} zorbel-locale.data --preload ${ZORBEL_LOCALE_DIR}@/locale
             --js-output=zorbel-locale.js --no-node --export-name=Module)
list(APPEND packed ${CMAKE_BINARY_DIR}/zorbel-locale.data ${CMAKE_BINARY_DIR}/zorbel-locale.js)
add_custom_command(
  OUTPUT ${packed}
  COMMAND ${CMAKE_COMMAND} -DFROM=${ZORBEL_ASSET_DIR} -DTO=${ZORBEL_WEB_STAGE} "-DFIRST=${ZORBEL_WEB_FIRST}" "-DFIRST_PLAIN=${ZORBEL_WEB_FIRST_PLAIN}"
          -DOPTIPNG=${ZORBEL_OPTIPNG} -P ${CMAKE_SOURCE_DIR}/cmake/web_stage.cmake
  ${pack_commands}
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
  DEPENDS ${ZORBEL_ASSET_DIR}/.stamp ${CMAKE_SOURCE_DIR}/cmake/web_stage.cmake ${CMAKE_SOURCE_DIR}/cmake/web.cmake
  COMMENT "Packing the art by scale for the page"
  VERBATIM)
add_custom_target(zorbel_web_assets ALL DEPENDS ${packed})
add_dependencies(zorbel_web_assets zorbel_assets zorbel_catalogues)

# ---- the program and the page ----
function(zorbel_web_page target)
  set_target_properties(${target} PROPERTIES SUFFIX ".js")
  # Debian's emscripten runs its JS optimiser with node-acorn from /usr/share/nodejs, where a
  # node that is not Debian's does not look by itself.
  set_property(TARGET ${target} PROPERTY RULE_LAUNCH_LINK "${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs")
  set(web ${CMAKE_SOURCE_DIR}/web)
  file(WRITE ${CMAKE_BINARY_DIR}/library-functions.json "[\"$autoResumeAudioContext\", \"$dynCall\"]\n")
  target_link_options(${target} PRIVATE
    -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB -sFORCE_FILESYSTEM=1 -sENVIRONMENT=web
    "-sEXPORTED_RUNTIME_METHODS=[FS,ccall,addRunDependency,removeRunDependency,FS_createPath,FS_createDataFile,FS_createPreloadedFile]"
    # SDL's audio driver calls these, which only emscripten's own SDL port asks to keep
    # (in a file: a "$" does not survive the makefile).
    "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_BINARY_DIR}/library-functions.json"
    -lidbfs.js --pre-js ${web}/pre.js)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${web}/pre.js)
  add_dependencies(${target} zorbel_web_assets)
  # The page's files beside the program, the service worker stamped with what it serves.
  set(page_files index.html manifest.webmanifest)
  set(outputs)
  foreach(f IN LISTS page_files)
    add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/${f}
      COMMAND ${CMAKE_COMMAND} -E copy ${web}/${f} ${CMAKE_BINARY_DIR}/${f}
      DEPENDS ${web}/${f} VERBATIM)
    list(APPEND outputs ${CMAKE_BINARY_DIR}/${f})
  endforeach()
  foreach(size 256 512)
    add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/icon-${size}.png
      COMMAND ${CMAKE_COMMAND} -E copy ${ZORBEL_ICON_DIR}/hicolor/${size}x${size}/apps/zorbel.png
              ${CMAKE_BINARY_DIR}/icon-${size}.png
      DEPENDS ${ZORBEL_ASSET_DIR}/.stamp VERBATIM)
    list(APPEND outputs ${CMAKE_BINARY_DIR}/icon-${size}.png)
  endforeach()
  add_custom_target(zorbel_web_page_files ALL DEPENDS ${outputs})
  add_dependencies(zorbel_web_page_files zorbel_assets)
  add_dependencies(${target} zorbel_web_page_files)
  set(served index.html manifest.webmanifest service-worker.js icon-256.png icon-512.png zorbel.js zorbel.wasm)
  foreach(pkg IN LISTS ZORBEL_WEB_PACKAGES locale)
    list(APPEND served zorbel-${pkg}.js zorbel-${pkg}.data)
  endforeach()
  # The service worker names a version made from the served files, and each file gets a gzip twin
  # for servers that send precompressed files: again when one of them has changed, and only then.
  set(finish_inputs ${web}/service-worker.js ${CMAKE_SOURCE_DIR}/cmake/web_finish.cmake)
  foreach(f IN LISTS served)
    if(NOT f STREQUAL "service-worker.js")
      list(APPEND finish_inputs ${CMAKE_BINARY_DIR}/${f})
    endif()
  endforeach()
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/service-worker.js
    COMMAND ${CMAKE_COMMAND} -DDIR=${CMAKE_BINARY_DIR} -DWEB=${web} -P ${CMAKE_SOURCE_DIR}/cmake/web_finish.cmake
    DEPENDS ${finish_inputs}
    COMMENT "Stamping the service worker with the served files' version"
    VERBATIM)
  add_custom_target(${target}_web_finish ALL DEPENDS ${CMAKE_BINARY_DIR}/service-worker.js)
  # The files it reads are made by these; their rules run there, not here.
  add_dependencies(${target}_web_finish ${target} zorbel_web_page_files zorbel_web_assets)
  foreach(f IN LISTS served)
    install(FILES ${CMAKE_BINARY_DIR}/${f} ${CMAKE_BINARY_DIR}/${f}.gz DESTINATION .)
  endforeach()
  install(FILES ${CMAKE_SOURCE_DIR}/dist/Harrowprint-OFL.txt ${CMAKE_SOURCE_DIR}/dist/Comfortaa-OFL.txt DESTINATION .)
endfunction()
