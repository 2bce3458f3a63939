# Splits the drawn assets into the page's packages. "start" holds what start-up reads (the
# font, the themes' 1x sheets, whose sizes are checked, and their cues, which are loaded) and
# what the first screen (the loading screen) draws, so that it shows after the smallest
# download, with "start-Nx" that screen's art at scale N; "base" holds the rest of the 1x art (whose sizes every scale reads), the
# sounds and the rest; "Nx" the rest of scale N. A page takes the start packages before the
# game runs, and its base and one scale while the loading screen shows. The BMP twins, which
# only spare a desktop some decoding, stay out. PNGs are recompressed losslessly when optipng
# is there (the same pixels, smaller files).
#   cmake -DFROM=assets -DTO=stage -DFIRST=regex -DFIRST_PLAIN=regex [-DOPTIPNG=path] -P web_stage.cmake
# FIRST: the files (named as at 1x) that start takes at every scale; FIRST_PLAIN: at 1x only.
file(REMOVE_RECURSE ${TO})
set(pkgs start start-2x start-3x start-4x base 2x 3x 4x)
foreach(pkg IN LISTS pkgs)
  file(MAKE_DIRECTORY ${TO}/${pkg})
endforeach()
file(GLOB_RECURSE files RELATIVE ${FROM} ${FROM}/*)
foreach(f IN LISTS files)
  get_filename_component(name ${f} NAME)
  if(name MATCHES "\\.bmp$" OR name STREQUAL ".stamp" OR name STREQUAL "assets.txt")
    continue()
  endif()
  set(scale "")
  set(stem ${f})
  if(name MATCHES "@([234]x)\\.")
    set(scale ${CMAKE_MATCH_1})
    string(REGEX REPLACE "@[234]x\\." "." stem ${f})
  endif()
  set(first OFF)
  if(stem MATCHES "${FIRST}" OR (NOT scale AND stem MATCHES "${FIRST_PLAIN}"))
    set(first ON)
  endif()
  if(first AND scale)
    set(pkg start-${scale})
  elseif(first)
    set(pkg start)
  elseif(scale)
    set(pkg ${scale})
  else()
    set(pkg base)
  endif()
  get_filename_component(dir ${f} DIRECTORY)
  file(COPY ${FROM}/${f} DESTINATION ${TO}/${pkg}/${dir})
endforeach()
if(OPTIPNG)
  file(GLOB_RECURSE pngs ${TO}/*.png)
  # Filters and compression only: colour type, bit depth and palette stay as drawn.
  execute_process(COMMAND ${OPTIPNG} -quiet -o2 -nc -nb -np -nx -strip all ${pngs} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "optipng failed on the staged art")
  endif()
endif()
