# The texts' template (target zorbel-pot), the catalogues listed in po/LINGUAS built into .mo files with
# msgfmt --check, and the desktop entry and metainfo with their translations merged in.
include(GNUInstallDirs)
set(ZORBEL_PO_DIR ${CMAKE_CURRENT_SOURCE_DIR}/po)
set(ZORBEL_LOCALE_DIR ${CMAKE_BINARY_DIR}/locale)
file(MAKE_DIRECTORY ${ZORBEL_LOCALE_DIR})
if(NOT ZORBEL_APP_ID)
  set(ZORBEL_APP_ID com.tarnwick.Zorbel)
endif()

# Every call of the text home, and the marks of texts stored before they are shown.
set(ZORBEL_XGETTEXT_KEYWORDS
  -k -ktr -ktrc:1c,2 -ktrn:1,2 -kfmt -kfmtc:1c,2 -kfmtcAny:1c,2 -kfmtn:1,2 -kN_ -kNC_:1c,2 -kNP_:1,2)

find_program(XGETTEXT_EXECUTABLE xgettext)
find_program(MSGFMT_EXECUTABLE msgfmt)
find_program(MSGMERGE_EXECUTABLE msgmerge)

if(XGETTEXT_EXECUTABLE)
  file(GLOB_RECURSE zorbel_text_sources RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/src/*.hpp)
  list(SORT zorbel_text_sources)
  add_custom_target(zorbel-pot
    COMMAND ${XGETTEXT_EXECUTABLE} --language=C++ --from-code=UTF-8 ${ZORBEL_XGETTEXT_KEYWORDS}
            --add-comments=TRANSLATORS: --sort-by-file --package-name=zorbel
            --package-version=${PROJECT_VERSION}
            --copyright-holder=Tarnwick -o po/zorbel.pot ${zorbel_text_sources}
    COMMAND ${XGETTEXT_EXECUTABLE} --join-existing --from-code=UTF-8 --add-comments=TRANSLATORS:
            --package-name=zorbel --package-version=${PROJECT_VERSION} -o po/zorbel.pot
            dist/${ZORBEL_APP_ID}.desktop dist/${ZORBEL_APP_ID}.metainfo.xml
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
    COMMENT "Updating po/zorbel.pot from the sources"
    VERBATIM)
endif()

# The languages shipped: those of po/LINGUAS whose catalogue is there (another may be on its way).
file(STRINGS ${ZORBEL_PO_DIR}/LINGUAS zorbel_linguas REGEX "^[^#]")
string(REPLACE " " ";" zorbel_linguas "${zorbel_linguas}")
set(ZORBEL_LANGUAGES "")
foreach(lang IN LISTS zorbel_linguas)
  if(lang STREQUAL "")
    continue()
  endif()
  if(NOT EXISTS ${ZORBEL_PO_DIR}/${lang}.po)
    message(STATUS "Language ${lang}: no po/${lang}.po yet, skipped")
    continue()
  endif()
  list(APPEND ZORBEL_LANGUAGES ${lang})
endforeach()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ZORBEL_PO_DIR}/LINGUAS)

set(zorbel_mo_files "")
if(ZORBEL_LANGUAGES)
  if(NOT MSGFMT_EXECUTABLE)
    message(FATAL_ERROR "msgfmt (Debian's gettext) is needed to build the catalogues")
  endif()
  foreach(lang IN LISTS ZORBEL_LANGUAGES)
    set(mo ${ZORBEL_LOCALE_DIR}/${lang}/LC_MESSAGES/zorbel.mo)
    add_custom_command(OUTPUT ${mo}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${ZORBEL_LOCALE_DIR}/${lang}/LC_MESSAGES
      COMMAND ${MSGFMT_EXECUTABLE} --check -o ${mo} ${ZORBEL_PO_DIR}/${lang}.po
      DEPENDS ${ZORBEL_PO_DIR}/${lang}.po
      COMMENT "Catalogue ${lang}"
      VERBATIM)
    list(APPEND zorbel_mo_files ${mo})
    if(NOT EMSCRIPTEN)
      install(FILES ${mo} DESTINATION ${CMAKE_INSTALL_DATADIR}/locale/${lang}/LC_MESSAGES)
    endif()
  endforeach()
endif()
# The desktop entry and the metainfo with the translated name and summary merged in, from the same catalogues.
set(ZORBEL_DESKTOP_FILE ${CMAKE_CURRENT_SOURCE_DIR}/dist/${ZORBEL_APP_ID}.desktop)
set(ZORBEL_METAINFO_FILE ${CMAKE_CURRENT_SOURCE_DIR}/dist/${ZORBEL_APP_ID}.metainfo.xml)
if(ZORBEL_LANGUAGES AND NOT EMSCRIPTEN)
  # msgfmt reads every language of LINGUAS in its folder: one of those written so far.
  set(merge_dir ${CMAKE_BINARY_DIR}/po-merge)
  list(JOIN ZORBEL_LANGUAGES "\n" merge_linguas)
  file(MAKE_DIRECTORY ${merge_dir})
  file(WRITE ${merge_dir}/LINGUAS.in "${merge_linguas}\n")
  configure_file(${merge_dir}/LINGUAS.in ${merge_dir}/LINGUAS COPYONLY)
  set(merge_po "")
  foreach(lang IN LISTS ZORBEL_LANGUAGES)
    list(APPEND merge_po ${ZORBEL_PO_DIR}/${lang}.po)
  endforeach()
  set(desktop_out ${CMAKE_BINARY_DIR}/dist/${ZORBEL_APP_ID}.desktop)
  set(metainfo_out ${CMAKE_BINARY_DIR}/dist/${ZORBEL_APP_ID}.metainfo.xml)
  add_custom_command(OUTPUT ${desktop_out} ${metainfo_out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/dist
    COMMAND ${CMAKE_COMMAND} -E copy ${merge_po} ${merge_dir}
    COMMAND ${MSGFMT_EXECUTABLE} --desktop -d ${merge_dir} --template ${ZORBEL_DESKTOP_FILE} -o ${desktop_out}
    COMMAND ${MSGFMT_EXECUTABLE} --xml -d ${merge_dir} --template ${ZORBEL_METAINFO_FILE} -o ${metainfo_out}
    DEPENDS ${merge_po} ${ZORBEL_DESKTOP_FILE} ${ZORBEL_METAINFO_FILE}
    COMMENT "Merging the translated name and summary into the desktop entry and metainfo"
    VERBATIM)
  list(APPEND zorbel_mo_files ${desktop_out} ${metainfo_out})
  set(ZORBEL_DESKTOP_FILE ${desktop_out})
  set(ZORBEL_METAINFO_FILE ${metainfo_out})
endif()
add_custom_target(zorbel_catalogues ALL DEPENDS ${zorbel_mo_files})
list(JOIN ZORBEL_LANGUAGES " " zorbel_languages_line)
set_property(SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/src/shell/language.cpp APPEND PROPERTY COMPILE_DEFINITIONS
  ZORBEL_LANGUAGES="${zorbel_languages_line}")
